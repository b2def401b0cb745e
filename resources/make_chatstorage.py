#!/usr/bin/env python3
"""Builds the simulator's sample WhatsApp database "ChatStorage_new.sqlite" and the pictures its
media items name.

Usage: make_chatstorage.py DATABASE
The pictures go below Library/ beside the database: the bundle's resource folder stands for the
application container, whose Library folder holds the media on a phone.
"""
import os
import sqlite3
import struct
import sys
import zlib

# Seconds since 2001-01-01 UTC for 2014-03-03 08:00 UTC (stored as real numbers, as the
# messenger's store keeps them).
BASE = 415526400.0
MINUTE = 60.0

SCHEMA = """
CREATE TABLE Z_PRIMARYKEY (Z_ENT INTEGER PRIMARY KEY, Z_NAME VARCHAR, Z_SUPER INTEGER,
  Z_MAX INTEGER);
CREATE TABLE ZWACHATSESSION (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER,
  ZARCHIVED INTEGER, ZUNREADCOUNT INTEGER, ZGROUPINFO INTEGER, ZLASTMESSAGE INTEGER,
  ZLASTMESSAGEDATE TIMESTAMP, ZCONTACTJID VARCHAR, ZPARTNERNAME VARCHAR, ZSAVEDINPUT VARCHAR);
CREATE TABLE ZWAGROUPMEMBER (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER,
  ZISADMIN INTEGER, ZISACTIVE INTEGER, ZCHATSESSION INTEGER, ZCONTACTNAME VARCHAR,
  ZMEMBERJID VARCHAR);
CREATE TABLE ZWAMEDIAITEM (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER,
  ZFILESIZE INTEGER, ZMESSAGE INTEGER, ZMEDIALOCALPATH VARCHAR, ZTHUMBNAILLOCALPATH VARCHAR,
  ZMEDIAURL VARCHAR);
CREATE TABLE ZWAMESSAGE (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER,
  ZISFROMME INTEGER, ZMESSAGESTATUS INTEGER, ZMESSAGETYPE INTEGER, ZCHATSESSION INTEGER,
  ZGROUPMEMBER INTEGER, ZMEDIAITEM INTEGER, ZMESSAGEDATE TIMESTAMP, ZFROMJID VARCHAR,
  ZTOJID VARCHAR, ZPUSHNAME VARCHAR, ZSTANZAID VARCHAR, ZTEXT VARCHAR);
CREATE INDEX ZWAMESSAGE_ZCHATSESSION_INDEX ON ZWAMESSAGE (ZCHATSESSION);
"""

SOFIA = "393471234567@s.whatsapp.net"
DMITRY = "79161234567@s.whatsapp.net"
HANAKO = "819012345678@s.whatsapp.net"
LAYLA = "971501234567@s.whatsapp.net"
JONAS = "4915112345678@s.whatsapp.net"
TOM = "447700900123@s.whatsapp.net"
FAMILY = "393471234567-1393833600@g.us"
OWN = "447700900001@s.whatsapp.net"

# (key, JID, partner name)
CHATS = [
    (1, SOFIA, "Sofia Marino"),
    (2, FAMILY, "Family \U0001F3E1"),
    (3, DMITRY, "\u0414\u043C\u0438\u0442\u0440\u0438\u0439"),
    (4, HANAKO, "\u5C71\u7530 \u82B1\u5B50"),
    (5, LAYLA, "\u0644\u064A\u0644\u0649"),
    (6, JONAS, None),  # a partner the phone holds no name for
    (7, TOM, "Tom Fletcher"),
]

# (chat key, member name, member JID)
MEMBERS = [
    (2, "Sofia Marino", SOFIA),
    (2, "Luca Marino", "393389876543@s.whatsapp.net"),
    (2, "Nonna", "390612345678@s.whatsapp.net"),
]

LONG_STORY = " ".join(
    "Day %d of the trip. We walked along the coast from the harbour to the lighthouse, "
    "stopped for coffee in the square, watched the fishing boats come in and argued about "
    "where to eat tonight. The weather held until the afternoon, then the wind turned and we "
    "ran back under the arcades laughing like children." % day for day in range(1, 61))

# (key, chat, minutes after BASE, from me, sender JID, push name, text, picture)
MESSAGES = [
    (1, 1, 0, 0, SOFIA, "Sofia", "Ciao! Are you coming to the market on Saturday?", None),
    (2, 1, 3, 1, None, None, "Yes, I'll bring the big basket \U0001F9FA", None),
    (3, 1, 5, 0, SOFIA, None, "Perfect \U0001F44D see you at nine", None),
    (4, 1, 600, 0, SOFIA, "Sofia", None, "market"),  # a picture without a caption
    (5, 1, 602, 1, None, None, "Those tomatoes look amazing!", None),
    (6, 2, 60, 0, "393389876543@s.whatsapp.net", "Luca",
     "Sunday lunch at Nonna's, who is in?", None),
    (7, 2, 62, 0, "390612345678@s.whatsapp.net", None,
     "Tutti! I am making lasagne \U0001F35D", None),
    (8, 2, 65, 1, None, None, "Count me in, I'll bring dessert", None),
    (9, 2, 70, 0, SOFIA, "Sofia", "Me too \u2764\uFE0F", None),
    (10, 3, 1440, 0, DMITRY, "\u0414\u0438\u043C\u0430",
     "\u041F\u0440\u0438\u0432\u0435\u0442! \u041A\u0430\u043A \u0434\u0435\u043B\u0430?", None),
    (11, 3, 1445, 1, None, None, "\u0412\u0441\u0451 \u0445\u043E\u0440\u043E\u0448\u043E, "
     "\u0441\u043F\u0430\u0441\u0438\u0431\u043E!", None),
    (12, 4, 2880, 0, HANAKO, None,
     "\u660E\u65E5\u306E\u4F1A\u8B70\u306F\u5341\u6642\u304B\u3089\u3067\u3059\u3002", None),
    (13, 4, 2884, 1, None, None, "\u4E86\u89E3\u3067\u3059\uFF01\U0001F64F", None),
    (14, 5, 4320, 0, LAYLA, None,
     "\u0645\u0631\u062D\u0628\u0627! \u0643\u064A\u0641 \u062D\u0627\u0644\u0643\u061F", None),
    (15, 5, 4322, 1, None, None, "Very well, shukran \U0001F60A", None),
    (16, 6, 5000, 0, JONAS, "Jonas", "Hallo! Danke f\u00FCr die Fotos \U0001F4F7", "harbour"),
    (17, 6, 5010, 1, None, None, "Gern geschehen!", None),
    (18, 7, 7000, 0, TOM, "Tom", LONG_STORY, None),
    (19, 7, 7005, 1, None, None, "That was a long one, Tom \U0001F602", None),
]

# key: (media key, local path below the container's Library folder, gradient ends)
PICTURES = {
    "market": (1, "Media/393471234567@s.whatsapp.net/4/f/4f1c2a9e-market.png",
               ((230, 90, 60), (80, 150, 60))),
    "harbour": (2, "Media/4915112345678@s.whatsapp.net/a/2/a2b7d001-harbour.png",
                ((90, 160, 230), (20, 60, 110))),
}


def png(width, height, top, bottom):
    rows = []
    for y in range(height):
        t = y / (height - 1)
        colour = bytes(round(a + (b - a) * t) for a, b in zip(top, bottom))
        rows.append(b"\x00" + colour * width)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


def main(argv):
    (database,) = argv
    folder = os.path.dirname(os.path.abspath(database))
    os.makedirs(folder, exist_ok=True)
    temporary = database + ".tmp"
    if os.path.exists(temporary):
        os.remove(temporary)
    db = sqlite3.connect(temporary)
    db.executescript(SCHEMA)
    for key, jid, name in CHATS:
        db.execute("INSERT INTO ZWACHATSESSION (Z_PK, Z_ENT, Z_OPT, ZCONTACTJID, ZPARTNERNAME)"
                   " VALUES (?, 3, 1, ?, ?)", (key, jid, name))
    for index, (chat, name, jid) in enumerate(MEMBERS, start=1):
        db.execute("INSERT INTO ZWAGROUPMEMBER (Z_PK, Z_ENT, Z_OPT, ZCHATSESSION, ZCONTACTNAME,"
                   " ZMEMBERJID) VALUES (?, 4, 1, ?, ?, ?)", (index, chat, name, jid))
    chat_jids = {key: jid for key, jid, _ in CHATS}
    for key, chat, minutes, from_me, sender, push, text, picture in MESSAGES:
        media = None
        if picture:
            media, path, (top, bottom) = PICTURES[picture]
            db.execute("INSERT INTO ZWAMEDIAITEM (Z_PK, Z_ENT, Z_OPT, ZMESSAGE, ZMEDIALOCALPATH)"
                       " VALUES (?, 5, 1, ?, ?)", (media, key, path))
            target = os.path.join(folder, "Library", path)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            with open(target, "wb") as f:
                f.write(png(320, 240, top, bottom))
        db.execute(
            "INSERT INTO ZWAMESSAGE (Z_PK, Z_ENT, Z_OPT, ZISFROMME, ZCHATSESSION, ZMEDIAITEM,"
            " ZMESSAGEDATE, ZFROMJID, ZTOJID, ZPUSHNAME, ZSTANZAID, ZTEXT)"
            " VALUES (?, 7, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            (key, from_me, chat, media, BASE + minutes * MINUTE, sender,
             chat_jids[chat] if from_me else OWN, push, "%d-%04d" % (1393833600, key), text))
    db.commit()
    db.close()
    os.replace(temporary, database)


if __name__ == "__main__":
    main(sys.argv[1:])
