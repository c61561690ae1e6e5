#!/usr/bin/env python3
"""The promotion tests' fixtures, made at build time into one folder:

    make_promo_fixtures.py FOLDER

  ca.pem                   a test certificate authority (its key beside it)
  server.pem, server.key   a certificate for 127.0.0.1 that the authority signed
  landscape.png            96 x 64, and portrait.png 64 x 96: four quarters,
                           top left red, top right green, bottom left blue,
                           bottom right yellow
  huge.png                 4096 x 8, one colour
  notimage.bin             3000 bytes of text

Needs the openssl program and PIL (Debian's python3).
"""

import os
import subprocess
import sys
import tempfile

from PIL import Image

QUARTERS = [(220, 40, 40), (40, 200, 60), (40, 60, 220), (230, 210, 40)]
SERVER_EXTENSIONS = """basicConstraints = CA:FALSE
keyUsage = critical, digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = IP:127.0.0.1
"""


def openssl(*arguments):
    subprocess.run(["openssl"] + list(arguments), check=True, capture_output=True)


def make_certificates(folder):
    key = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    openssl("req", "-x509", *key, "-keyout", os.path.join(folder, "ca.key"), "-out", os.path.join(folder, "ca.pem"),
            "-days", "3650", "-subj", "/CN=Kestrom Test Authority",
            "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    request = os.path.join(folder, "server.csr")
    openssl("req", *key, "-keyout", os.path.join(folder, "server.key"), "-out", request, "-subj", "/CN=127.0.0.1")
    with tempfile.NamedTemporaryFile("w", suffix=".cnf", delete=False) as extensions:
        extensions.write(SERVER_EXTENSIONS)
    try:
        openssl("x509", "-req", "-in", request, "-CA", os.path.join(folder, "ca.pem"),
                "-CAkey", os.path.join(folder, "ca.key"), "-set_serial", "1", "-days", "3650",
                "-out", os.path.join(folder, "server.pem"), "-extfile", extensions.name)
    finally:
        os.remove(extensions.name)
        os.remove(request)


def quarters(width, height):
    picture = Image.new("RGB", (width, height))
    for index, colour in enumerate(QUARTERS):
        left, top = (index % 2) * width // 2, (index // 2) * height // 2
        picture.paste(colour, (left, top, left + width // 2, top + height // 2))
    return picture


def main(folder):
    os.makedirs(folder, exist_ok=True)
    make_certificates(folder)
    quarters(96, 64).save(os.path.join(folder, "landscape.png"))
    quarters(64, 96).save(os.path.join(folder, "portrait.png"))
    Image.new("RGB", (4096, 8), (90, 90, 90)).save(os.path.join(folder, "huge.png"))
    with open(os.path.join(folder, "notimage.bin"), "wb") as text:
        text.write((b"no picture here " * 200)[:3000])


if __name__ == "__main__":
    main(sys.argv[1])
