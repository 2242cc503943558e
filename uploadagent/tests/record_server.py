#!/usr/bin/python3
"""A small HTTP(S) server for the agent's tests: records every request's raw bytes and answers
with the bytes of a reply file.

usage: record_server.py FOLDER [CERT KEY]
  FOLDER/port         written once listening (the port number)
  FOLDER/request-N    the raw bytes of request N (1, 2, ...)
  FOLDER/reply-N      reply body for request N, else FOLDER/reply, else "Active"
A reply file holding exactly "!close" closes the connection without an answer; one that starts
with "!delay:MS:" answers with the rest after MS milliseconds.
"""
import os
import socket
import ssl
import sys
import threading
import time


def read_request(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(65536)
        if not chunk:
            return data
        data += chunk
    head, _, body = data.partition(b"\r\n\r\n")
    length = 0
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value.strip())
    chunks = [data]
    have = len(body)
    while have < length:
        chunk = conn.recv(min(1 << 20, length - have))
        if not chunk:
            break
        chunks.append(chunk)
        have += len(chunk)
    return b"".join(chunks)


def reply_for(folder, number):
    for name in ("reply-%d" % number, "reply"):
        path = os.path.join(folder, name)
        if os.path.exists(path):
            with open(path, "rb") as f:
                return f.read()
    return b"Active"


def serve(folder, conn, number, record):
    try:
        request = read_request(conn)
        if record:
            path = os.path.join(folder, "request-%d" % number)
            with open(path + ".part", "wb") as f:
                f.write(request)
            os.rename(path + ".part", path)
        body = reply_for(folder, number)
        if body == b"!close":
            return
        if body.startswith(b"!delay:"):
            _, ms, body = body.split(b":", 2)
            time.sleep(int(ms) / 1000.0)
        conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: %d\r\n"
                     b"Connection: close\r\n\r\n" % len(body) + body)
    except (OSError, ssl.SSLError):
        pass
    finally:
        try:
            conn.close()
        except OSError:
            pass


def main():
    folder = sys.argv[1]
    record = os.environ.get("RECORD_REQUESTS", "1") == "1"
    context = None
    if len(sys.argv) >= 4:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[2], sys.argv[3])
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(64)
    with open(os.path.join(folder, "port.part"), "w") as f:
        f.write(str(listener.getsockname()[1]))
    os.rename(os.path.join(folder, "port.part"), os.path.join(folder, "port"))
    number = 0
    while True:
        conn, _ = listener.accept()
        if context is not None:
            try:
                conn = context.wrap_socket(conn, server_side=True)
            except (OSError, ssl.SSLError):
                conn.close()
                continue
        number += 1
        threading.Thread(target=serve, args=(folder, conn, number, record), daemon=True).start()


if __name__ == "__main__":
    main()
