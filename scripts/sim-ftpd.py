#!/usr/bin/python3
"""A small FTP server on 127.0.0.1 for pellion-sim and the tests.

Prints "listening ftp 127.0.0.1:PORT" on stdout once it accepts connections.
Every completed upload is appended (its path relative to the root) to the file
given with --received-log, so that a watcher knows a file arrived whole.
With --command-log every login ("LOGIN USER"), completed download ("RETR PATH")
and completed upload ("STOR PATH") is appended to that file.
With --drop-after N every download breaks off after N bytes: the data and the
control connection close without a reply, as when the controller goes away.
With --drop-upload-after N every upload that reaches N bytes breaks off the
same way once N bytes arrived (the N bytes stay in the file); with
--stall-upload-after N such an upload stops being read after N bytes, as a
controller that hangs. Smaller uploads go through.
"""

import argparse
import logging
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--root", required=True, help="folder served as the FTP root")
    parser.add_argument("--port", type=int, default=0, help="control port; 0 picks a free one")
    parser.add_argument("--user", default="Corvane")
    parser.add_argument("--password", help="the user's password (the access code)")
    parser.add_argument("--password-file", help="file whose first line is the password")
    parser.add_argument("--anonymous", action="store_true", help="also accept anonymous logins (read only)")
    parser.add_argument("--received-log", help="append the name of every completed upload here")
    parser.add_argument("--command-log", help="append a line for every login, download and upload here")
    parser.add_argument("--drop-after", type=int, help="break every download off after this many bytes")
    parser.add_argument("--drop-upload-after", type=int, help="break every upload off after this many bytes")
    parser.add_argument("--stall-upload-after", type=int, help="stop reading every upload after this many bytes")
    parser.add_argument("--exit-with-parent", action="store_true",
                        help="end when the process that started the server ends")
    args = parser.parse_args()

    if args.exit_with_parent:
        import ctypes
        import signal
        PR_SET_PDEATHSIG = 1
        ctypes.CDLL(None).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)

    password = args.password
    if args.password_file:
        with open(args.password_file, encoding="latin-1") as f:
            password = f.readline().rstrip("\r\n")

    logging.basicConfig(level=logging.CRITICAL)
    authorizer = DummyAuthorizer()
    if password is not None:
        authorizer.add_user(args.user, password, args.root, perm="elradfmwMT")
    if args.anonymous:
        authorizer.add_anonymous(args.root)

    root = os.path.realpath(args.root)

    def note(line):
        if args.command_log:
            with open(args.command_log, "a", encoding="utf-8") as log:
                log.write(line + "\n")

    class Handler(FTPHandler):
        def on_login(self, username):
            note("LOGIN " + username)

        def on_file_sent(self, file):
            note("RETR " + os.path.relpath(os.path.realpath(file), root))

        def on_file_received(self, file):
            note("STOR " + os.path.relpath(os.path.realpath(file), root))
            if args.received_log:
                with open(args.received_log, "a", encoding="utf-8") as log:
                    log.write(os.path.relpath(os.path.realpath(file), root) + "\n")

    if args.drop_after is not None:
        class DroppingDTPHandler(DTPHandler):
            def send(self, data):
                left = args.drop_after - self.tot_bytes_sent
                if left <= 0:
                    self.cmd_channel.close()  # closes this data connection as well
                    return 0
                return super().send(data[:left])

        Handler.dtp_handler = DroppingDTPHandler
        Handler.use_sendfile = False

    if args.drop_upload_after is not None or args.stall_upload_after is not None:
        base = Handler.dtp_handler

        class FaultyUploadDTPHandler(base):
            def handle_read(self):
                limit = args.drop_upload_after if args.drop_upload_after is not None else args.stall_upload_after
                left = limit - self.tot_bytes_received
                if left <= 0:
                    if args.drop_upload_after is not None:
                        self.file_obj.flush()
                        self.cmd_channel.close()  # closes this data connection as well
                    else:
                        self.modify_ioloop_events(0)  # nothing more is read
                    return
                try:
                    chunk = self.recv(min(left, self.ac_in_buffer_size))
                except Exception:
                    return base.handle_read(self)
                self.tot_bytes_received += len(chunk)
                if not chunk:
                    self.transfer_finished = True
                    return
                self.file_obj.write(chunk)

            handle_read_event = handle_read

        Handler.dtp_handler = FaultyUploadDTPHandler

    Handler.authorizer = authorizer
    Handler.auth_failed_timeout = 0
    Handler.permit_foreign_addresses = False
    Handler.banner = "Pellion.net FTP server ready."

    server = FTPServer(("127.0.0.1", args.port), Handler)
    server.max_cons = 64
    print("listening ftp 127.0.0.1:%d" % server.address[1], flush=True)
    try:
        server.serve_forever(handle_exit=True)
    except KeyboardInterrupt:
        pass
    server.close_all()


if __name__ == "__main__":
    sys.exit(main())
