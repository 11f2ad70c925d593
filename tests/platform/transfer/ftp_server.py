"""Test FTP server: one virtual user on a root folder, on a free loopback port.

Usage: ftp_server.py ROOT USER PASSWORD [CUT[,CUT]]. Prints "PORT <n>" once it listens; exits on
SIGTERM or when its stdin closes (the test process is gone). CUT makes a faulty server: after
the first MiB of a transfer, "drop" closes the session, "stall" stops moving data and waits,
"short" ends a download as if it were complete; "size500" and "size502" answer every SIZE
with that reply, as servers without the command do ("size500" refuses MLSD too, so its
listings with sizes come from LIST). CUT "slow:SECONDS" makes a slow server: it
answers RNFR, RNTO and DELE only after SECONDS (other sessions are served meanwhile). CUT "mute"
accepts a session and never greets; "deaf" greets, then never answers a command. CUT
"truncate:BYTES" keeps only the first BYTES of every upload and answers 226 all the same. CUT
"deaf:COMMAND" (one word per command, e.g. "deaf:NLST") makes a server that never answers that
command and answers every other as usual. CUT "late:COMMAND:SECONDS" answers that command only
after SECONDS. CUT "throttle:BYTES" reads uploads at BYTES a second. CUT "list:FORM" refuses
MLSD and gives LIST lines in FORM: "nogroup" (Unix without the group column), "iso" (an ISO
date), "tab" (tabs between the words), "year" (a year for the time), "dos", or "odd" (a date no
parser reads). CUT "refuse:COMMAND:CODE" answers that command with CODE and nothing else, as a
server that refuses it (e.g. "refuse:NLST:550"). CUT "endless:COMMAND" (NLST, LIST, MLSD or RETR)
answers it with data that never ends.
"""
import logging
import os
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import ThreadedFTPServer


def exit_when_parent_goes():
    while os.read(0, 4096):
        pass
    os._exit(0)


CUT_AFTER = 1 << 20


def faulty_dtp(cut):
    class CutDTPHandler(DTPHandler):
        def _past_cut(self):
            return self.tot_bytes_received >= CUT_AFTER or self.tot_bytes_sent >= CUT_AFTER

        def handle_read(self):
            DTPHandler.handle_read(self)
            if cut == "drop" and self._past_cut():
                self.cmd_channel.close()

        handle_read_event = handle_read

        def send(self, data):
            if cut == "short" and self.tot_bytes_sent + len(data) > CUT_AFTER:
                data = data[: max(0, CUT_AFTER - self.tot_bytes_sent)]
                sent = DTPHandler.send(self, data)
                self.producer_fifo.clear()
                self.ac_out_buffer = b""
                self.transfer_finished = True
                self.handle_close()
                return sent
            result = DTPHandler.send(self, data)
            if cut == "drop" and self._past_cut():
                self.cmd_channel.close()
            return result

        def readable(self):
            if cut == "stall" and self._past_cut():
                return False
            return DTPHandler.readable(self)

        def writable(self):
            if cut == "stall" and self._past_cut():
                return False
            return DTPHandler.writable(self)

    return CutDTPHandler


SIZE_REPLIES = {"size500": "500 Command \"SIZE\" not understood.", "size502": "502 Command not implemented."}


def without_size(reply):
    class NoSizeHandler(FTPHandler):
        def ftp_SIZE(self, path):
            self.respond(reply)

        def ftp_MLSD(self, path):
            if reply.startswith("500"):
                self.respond('500 Command "MLSD" not understood.')
            else:
                FTPHandler.ftp_MLSD(self, path)

    return NoSizeHandler


def slow_handler(seconds, base):
    class SlowHandler(base):
        def _later(self, command, path):
            def answer():
                if self.connected:
                    command(self, path)
            self.ioloop.call_later(seconds, answer)

        def ftp_RNFR(self, path):
            self._later(base.ftp_RNFR, path)

        def ftp_RNTO(self, path):
            self._later(base.ftp_RNTO, path)

        def ftp_DELE(self, path):
            self._later(base.ftp_DELE, path)

    return SlowHandler


def mute_handler(base):
    class MuteHandler(base):
        def handle(self):
            pass

    return MuteHandler


class TruncatedFile:
    """A file written to that keeps only its first `keep` bytes."""

    def __init__(self, file, keep):
        self._file = file
        self._left = keep

    def write(self, data):
        self._file.write(data[: max(0, self._left)])
        self._left -= len(data)
        return len(data)

    def __getattr__(self, name):
        return getattr(self._file, name)


def truncating_handler(keep, base):
    class TruncatingFS(base.abstracted_fs):
        def open(self, filename, mode):
            file = base.abstracted_fs.open(self, filename, mode)
            return TruncatedFile(file, keep) if "w" in mode or "a" in mode else file

    class TruncatingHandler(base):
        abstracted_fs = TruncatingFS

    return TruncatingHandler


def deaf_handler(commands, base):
    """Never answers the named commands; no command at all when none is named."""
    class DeafHandler(base):
        if not commands:
            def pre_process_command(self, line, cmd, arg):
                pass

    for command in commands:
        setattr(DeafHandler, "ftp_" + command.upper(), lambda self, *args: None)
    return DeafHandler


def late_handler(command, seconds, base):
    class LateHandler(base):
        pass

    answer_now = getattr(base, "ftp_" + command.upper())

    def answer_later(self, *args):
        def answer():
            if self.connected:
                answer_now(self, *args)
        self.ioloop.call_later(seconds, answer)

    setattr(LateHandler, "ftp_" + command.upper(), answer_later)
    return LateHandler


def refusing_handler(command, code, base):
    class RefusingHandler(base):
        pass

    setattr(RefusingHandler, "ftp_" + command.upper(), lambda self, *args: self.respond("%s Refused." % code))
    return RefusingHandler


class EndlessProducer:
    """Data that never ends: the same lines over and over."""

    def __init__(self, line):
        self._chunk = line * (65536 // len(line))

    def more(self):
        return self._chunk


ENDLESS_LINES = {
    "NLST": b"00000001.XLS\r\n",
    "LIST": b"-rw-r--r--   1 owner    group          79 Dec 18 07:49 00000001.XLS\r\n",
    "MLSD": b"type=file;size=79;modify=20261218074900; 00000001.XLS\r\n",
    "RETR": b"endless data ",
}


def endless_handler(command, base):
    class EndlessHandler(base):
        pass

    def endless(self, path):
        self.push_dtp_data(EndlessProducer(ENDLESS_LINES[command.upper()]), isproducer=True, cmd=command.upper())

    setattr(EndlessHandler, "ftp_" + command.upper(), endless)
    return EndlessHandler


def throttled_dtp(bytes_per_second):
    class Throttled(ThrottledDTPHandler):
        read_limit = bytes_per_second

    return Throttled


LIST_FORMS = {
    "nogroup": "-rw-r--r--   1 owner   {size:>8} Dec 18 07:49 {name}",
    "iso": "-rw-r--r--   1 owner    group    {size:>8} 2026-12-18 07:49 {name}",
    "tab": "-rw-r--r--\t1\towner\tgroup\t{size}\tDec 18 07:49\t{name}",
    "year": "-rw-r--r--   1 owner    group    {size:>8} Dec 18  2025 {name}",
    "dos": "12-18-26  07:49AM       {size:>14} {name}",
    "odd": "-rw-r--r--   1 owner    group    {size:>8} 18.12.2026 07:49 {name}",
}
LIST_FOLDERS = {"dos": "12-18-26  07:49AM       <DIR>          {name}"}


def listing_handler(form, base):
    class FormFS(base.abstracted_fs):
        def format_list(self, basedir, listing, ignore_err=True):
            for name in listing:
                path = os.path.join(basedir, name)
                if os.path.isdir(path):
                    line = LIST_FOLDERS.get(form, "drwxr-xr-x   2 owner    group    4096 Dec 18 07:49 {name}")
                else:
                    line = LIST_FORMS[form]
                yield (line.format(size=os.path.getsize(path), name=name) + "\r\n").encode("utf8")

    class FormHandler(base):
        abstracted_fs = FormFS

        def ftp_MLSD(self, path):
            self.respond('500 Command "MLSD" not understood.')

    return FormHandler


def main():
    root, user, password = sys.argv[1:4]
    cuts = sys.argv[4].split(",") if len(sys.argv) > 4 else []
    deaf = [c[5:] for c in cuts if c.startswith("deaf:")]
    lates = [c.split(":")[1:] for c in cuts if c.startswith("late:")]
    throttle = [int(c[9:]) for c in cuts if c.startswith("throttle:")]
    form = [c[5:] for c in cuts if c.startswith("list:")]
    refusals = [c.split(":")[1:] for c in cuts if c.startswith("refuse:")]
    endless = [c[8:] for c in cuts if c.startswith("endless:")]
    shaped = ("deaf:", "late:", "throttle:", "list:", "refuse:", "endless:")
    cut = next((c for c in cuts if c not in SIZE_REPLIES and not c.startswith(shaped)), "")
    size_reply = next((SIZE_REPLIES[c] for c in cuts if c in SIZE_REPLIES), None)
    logging.basicConfig(level=logging.WARNING)
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elradfmwMT")
    handler = without_size(size_reply) if size_reply else FTPHandler
    if cut.startswith("slow:"):
        handler = slow_handler(float(cut[5:]), handler)
    if cut == "mute":
        handler = mute_handler(handler)
    if cut == "deaf":
        handler = deaf_handler([], handler)
    if cut.startswith("truncate:"):
        handler = truncating_handler(int(cut[9:]), handler)
    if deaf:
        handler = deaf_handler(deaf, handler)
    for command, seconds in lates:
        handler = late_handler(command, float(seconds), handler)
    if form:
        handler = listing_handler(form[0], handler)
    for command, code in refusals:
        handler = refusing_handler(command, code, handler)
    for command in endless:
        handler = endless_handler(command, handler)
    if throttle:
        handler.dtp_handler = throttled_dtp(throttle[0])
    handler.authorizer = authorizer
    handler.auth_failed_timeout = 0.05  # a wrong password answers at once
    if cut in ("drop", "stall", "short"):
        handler.dtp_handler = faulty_dtp(cut)
        handler.use_sendfile = False  # every byte sent passes through send()
    # A session per thread: on one shared loop, active-mode data connections of many
    # concurrent sessions are now and then lost (the client waits out its timeout).
    server = ThreadedFTPServer(("127.0.0.1", 0), handler)
    print("PORT %d" % server.socket.getsockname()[1], flush=True)
    threading.Thread(target=exit_when_parent_goes, daemon=True).start()
    server.serve_forever()


main()
