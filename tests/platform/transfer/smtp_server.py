"""Test SMTP server on a free loopback port that saves every message it accepts.

Usage: smtp_server.py FOLDER [silent:COMMAND]. Message N becomes msgN.envelope (sender on the
first line, one recipient per following line) and msgN.eml (the content as received). Prints
"PORT <n>" once it listens; exits on SIGTERM or when its stdin closes. "silent:MAIL" or
"silent:DATA" makes a relay that never answers that command (DATA: the message's end) nor any
after it, QUIT included. "slowquit:SECONDS" saves messages and answers QUIT that late.
"""
import asyncio
import os
import sys
import threading

from aiosmtpd.smtp import SMTP


class SaveToFolder:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(self.folder, "msg%d" % self.count)
        with open(base + ".envelope", "w", encoding="utf-8") as f:
            f.write("\n".join([envelope.mail_from] + list(envelope.rcpt_tos)) + "\n")
        # The .eml appears last and whole, so a reader never sees half a message.
        with open(base + ".eml.tmp", "wb") as f:
            f.write(envelope.original_content)
        os.rename(base + ".eml.tmp", base + ".eml")
        return "250 Message accepted for delivery"


class Silent:
    def __init__(self, command):
        self.command = command

    async def hang(self):
        await asyncio.Event().wait()

    async def handle_MAIL(self, server, session, envelope, address, mail_options):
        if self.command == "MAIL":
            await self.hang()
        envelope.mail_from = address
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        await self.hang()


class SlowQuit(SMTP):
    delay = 0.0

    async def smtp_QUIT(self, arg):
        await asyncio.sleep(self.delay)
        await super().smtp_QUIT(arg)


def exit_when_parent_goes():
    while os.read(0, 4096):
        pass
    os._exit(0)


async def serve(folder, mode):
    kind, _, value = mode.partition(":")
    handler = Silent(value) if kind == "silent" else SaveToFolder(folder)
    session = SMTP
    if kind == "slowquit":
        SlowQuit.delay = float(value)
        session = SlowQuit
    loop = asyncio.get_running_loop()
    server = await loop.create_server(
        lambda: session(handler, hostname="127.0.0.1"), "127.0.0.1", 0)
    print("PORT %d" % server.sockets[0].getsockname()[1], flush=True)
    threading.Thread(target=exit_when_parent_goes, daemon=True).start()
    await server.serve_forever()


asyncio.run(serve(sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else ""))
