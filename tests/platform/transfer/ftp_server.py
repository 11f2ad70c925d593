"""Test FTP server: one virtual user on a root folder, on a free loopback port.

Usage: ftp_server.py ROOT USER PASSWORD. Prints "PORT <n>" once it listens; exits on
SIGTERM or when its stdin closes (the test process is gone).
"""
import logging
import os
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def exit_when_parent_goes():
    while os.read(0, 4096):
        pass
    os._exit(0)


def main():
    root, user, password = sys.argv[1:4]
    logging.basicConfig(level=logging.WARNING)
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elradfmwMT")
    handler = FTPHandler
    handler.authorizer = authorizer
    handler.auth_failed_timeout = 0.05  # a wrong password answers at once
    server = FTPServer(("127.0.0.1", 0), handler)
    print("PORT %d" % server.socket.getsockname()[1], flush=True)
    threading.Thread(target=exit_when_parent_goes, daemon=True).start()
    server.serve_forever()


main()
