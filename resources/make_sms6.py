#!/usr/bin/env python3
"""Builds the simulator's sample message database "sms6.db" (handle schema of system
generation 6) and the picture files its attachments name.

Usage: make_sms6.py DATABASE PICTURE_ROOT
PICTURE_ROOT receives the pictures below Library/SMS/Attachments/..., the layout they have
under /var/mobile on a phone; copy that tree to <device root>/var/mobile to see them.
"""
import os
import sqlite3
import struct
import sys
import zlib

# Seconds since 2001-01-01 UTC for 2013-05-06 09:00 UTC; every message is placed after it.
BASE = 389523600
MINUTE = 60
HOUR = 3600
DAY = 86400

SCHEMA = """
CREATE TABLE _SqliteDatabaseProperties (key TEXT, value TEXT, UNIQUE(key));
CREATE TABLE handle (ROWID INTEGER PRIMARY KEY AUTOINCREMENT UNIQUE, id TEXT NOT NULL,
  country TEXT, service TEXT NOT NULL, uncanonicalized_id TEXT, UNIQUE (id, service));
CREATE TABLE message (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, guid TEXT UNIQUE NOT NULL,
  text TEXT, replace INTEGER DEFAULT 0, service_center TEXT, handle_id INTEGER DEFAULT 0,
  subject TEXT, country TEXT, attributedBody BLOB, version INTEGER DEFAULT 0,
  type INTEGER DEFAULT 0, service TEXT, account TEXT, account_guid TEXT,
  error INTEGER DEFAULT 0, date INTEGER, date_read INTEGER, date_delivered INTEGER,
  is_delivered INTEGER DEFAULT 0, is_finished INTEGER DEFAULT 0, is_emote INTEGER DEFAULT 0,
  is_from_me INTEGER DEFAULT 0, is_empty INTEGER DEFAULT 0, is_delayed INTEGER DEFAULT 0,
  is_auto_reply INTEGER DEFAULT 0, is_prepared INTEGER DEFAULT 0, is_read INTEGER DEFAULT 0,
  is_system_message INTEGER DEFAULT 0, is_sent INTEGER DEFAULT 0,
  has_dd_results INTEGER DEFAULT 0, is_service_message INTEGER DEFAULT 0,
  is_forward INTEGER DEFAULT 0, was_downgraded INTEGER DEFAULT 0, is_archive INTEGER DEFAULT 0,
  cache_has_attachments INTEGER DEFAULT 0, cache_roomnames TEXT);
CREATE TABLE chat (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, guid TEXT UNIQUE NOT NULL,
  style INTEGER, state INTEGER, account_id TEXT, properties BLOB, chat_identifier TEXT,
  service_name TEXT, room_name TEXT, account_login TEXT);
CREATE TABLE attachment (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, guid TEXT UNIQUE NOT NULL,
  created_date INTEGER DEFAULT 0, start_date INTEGER DEFAULT 0, filename TEXT, uti TEXT,
  mime_type TEXT, transfer_state INTEGER DEFAULT 0, is_outgoing INTEGER DEFAULT 0);
CREATE TABLE chat_handle_join (chat_id INTEGER REFERENCES chat (ROWID) ON DELETE CASCADE,
  handle_id INTEGER REFERENCES handle (ROWID) ON DELETE CASCADE, UNIQUE(chat_id, handle_id));
CREATE TABLE chat_message_join (chat_id INTEGER REFERENCES chat (ROWID) ON DELETE CASCADE,
  message_id INTEGER REFERENCES message (ROWID) ON DELETE CASCADE,
  PRIMARY KEY (chat_id, message_id));
CREATE TABLE message_attachment_join (message_id INTEGER REFERENCES message (ROWID)
  ON DELETE CASCADE, attachment_id INTEGER REFERENCES attachment (ROWID) ON DELETE CASCADE,
  UNIQUE(message_id, attachment_id));
CREATE INDEX message_idx_handle ON message(handle_id, date);
"""

# (row id, address, country, service)
# (row id, address, country, service). The numbers and e-mail addresses are those of people in
# the sample address book, except +447700900461, a number it does not know.
HANDLES = [
    (1, "+16465550199", "us", "SMS"),                 # Daniel Okafor
    (2, "emily.carter@example.com", None, "iMessage"),  # Emily Carter
    (3, "+447700900461", "gb", "SMS"),                # not in the address book
    (4, "layla.haddad@example.com", None, "iMessage"),  # Layla Haddad
    (5, "+79165550188", "ru", "SMS"),                 # Anna Smirnova
    (6, "+819055503321", "jp", "iMessage"),           # Kenta Sato
    (7, "+393475550123", "it", "iMessage"),           # Giulia Bianchi
    (8, "+393335550178", "it", "SMS"),                # Marco Esposito
    (9, "+393405559012", "it", "SMS"),                # Mamma
    (10, "+447700900461", "gb", "iMessage"),          # not in the address book
]

LONG_LETTER = (
    "Hi Amelia! I finally had a quiet evening to write properly, so here goes. The move went "
    "better than expected: the van arrived on time, nothing broke except one mug (the ugly one, "
    "so no loss), and the neighbours brought over a lemon cake before we had even found the "
    "kettle.\n\nThe flat is smaller than the old one but the light in the mornings is lovely. "
    "I have put the desk by the window and I can see the river from it if I lean a little to "
    "the left. Work starts on Monday. I am nervous about the commute, it is two trains and a "
    "short walk, but people say it is fine once you get used to it.\n\nHow is your course "
    "going? Did you decide about the summer school in Edinburgh? If you go, you must stop here "
    "on the way back, the sofa bed is surprisingly comfortable. Give my love to your mum and "
    "tell her the recipe worked perfectly. Write soon! O."
)

# (row id, handle id, text, minutes after BASE, from me, subject, attachment key)
MESSAGES = [
    # Daniel Okafor, SMS
    (1, 1, "Hey, are we still on for lunch tomorrow?", 0, 0, None, None),
    (2, 1, "Yes! 12:30 at the usual place?", 4, 1, None, None),
    (3, 1, "Perfect \U0001F44D", 5, 0, None, None),
    (4, 1, "Running 10 min late, sorry!! \U0001F3C3\u200D\u2640\uFE0F", 1470, 0, None, None),
    (5, 1, "No worries, I grabbed a table by the window", 1472, 1, None, None),
    (6, 1, "Ok", 1473, 0, None, None),
    # Emily Carter, iMessage
    (7, 2, "Look what I found in the attic \U0001F4F8", 4350, 0, None, "attic"),
    (8, 2, "No way, that's us at the lake in 2004!", 4353, 1, None, None),
    (9, 2, "\U0001F602\U0001F602\U0001F602 your hair!!", 4354, 0, None, None),
    (10, 2, "We don't talk about the hair.", 4356, 1, None, None),
    # Amelia (a number not in the address book), SMS with an MMS
    (11, 3, LONG_LETTER, 2890, 1, None, None),
    (12, 3, "Olivia!! That sounds wonderful. Edinburgh is a yes, I booked it last night. "
            "I'll bring cake of my own \U0001F370", 3010, 0, None, None),
    (13, 3, "The view from my window this morning", 3300, 1, "New flat", "view"),
    (14, 3, "Gorgeous. Jealous.", 3320, 0, None, None),
    # Amelia, iMessage
    (15, 10, "Train delayed again \U0001F644 see you at 7 instead", 8700, 0, None, None),
    (16, 10, "Fine by me, I'll keep the pasta warm", 8702, 1, None, None),
    # Layla Haddad, iMessage, Arabic
    (17, 4, "\u0645\u0631\u062D\u0628\u0627 \u064A\u0627 \u0635\u062F\u064A\u0642\u064A! "
            "\u0643\u064A\u0641 \u062D\u0627\u0644\u0643\u061F", 6000, 0, None, None),
    (18, 4, "\u0628\u062E\u064A\u0631 \u0648\u0627\u0644\u062D\u0645\u062F \u0644\u0644\u0647\u060C "
            "\u0648\u0623\u0646\u062A\u061F", 6003, 1, None, None),
    (19, 4, "\u0647\u0644 \u0646\u0644\u062A\u0642\u064A \u064A\u0648\u0645 \u0627\u0644\u062C"
            "\u0645\u0639\u0629 \u0628\u0639\u062F \u0627\u0644\u0635\u0644\u0627\u0629\u061F "
            "\u0623\u0645\u064A \u062A\u0633\u0623\u0644 \u0639\u0646\u0643 \U0001F60A", 6010, 0,
     None, None),
    (20, 4, "Friday works. Insha'Allah \U0001F91D", 6015, 1, None, None),
    # Anna Smirnova, SMS, Cyrillic
    (21, 5, "\u041F\u0440\u0438\u0432\u0435\u0442! \u0422\u044B \u0443\u0436\u0435 "
            "\u0434\u043E\u043C\u0430?", 7200, 0, None, None),
    (22, 5, "\u0414\u0430, \u0442\u043E\u043B\u044C\u043A\u043E \u0447\u0442\u043E "
            "\u043F\u0440\u0438\u0435\u0445\u0430\u043B. \u0417\u0430\u0432\u0442\u0440\u0430 "
            "\u043F\u043E\u0437\u0432\u043E\u043D\u044E.", 7205, 1, None, None),
    (23, 5, "\u0425\u043E\u0440\u043E\u0448\u043E, \u0441\u043F\u043E\u043A\u043E\u0439\u043D"
            "\u043E\u0439 \u043D\u043E\u0447\u0438 \U0001F319", 7206, 0, None, None),
    # Kenta Sato, iMessage, Japanese
    (24, 6, "\u660E\u65E5\u306E\u4F1A\u8B70\u306F\u5348\u5F8C\u4E09\u6642\u306B\u5909"
            "\u66F4\u306B\u306A\u308A\u307E\u3057\u305F\u3002", 9000, 0, None, None),
    (25, 6, "\u4E86\u89E3\u3067\u3059\u3002\u3042\u308A\u304C\u3068\u3046\u3054\u3056"
            "\u3044\u307E\u3059\uFF01", 9002, 1, None, None),
    (26, 6, "\u6765\u9031\u306F\u6771\u4EAC\u306B\u3044\u307E\u3059\u3002\u4E00\u7DD2\u306B"
            "\u3054\u98EF\u3092\u98DF\u3079\u307E\u3057\u3087\u3046\uFF01\U0001F35C", 9010, 0,
     None, "ramen"),
    # Giulia Bianchi, iMessage, Italian
    (27, 7, "Ciao! Sei arrivato bene a Milano?", 10100, 0, None, None),
    (28, 7, "S\u00EC, tutto ok. Il treno era pienissimo \U0001F605", 10104, 1, None, None),
    (29, 7, "Stasera aperitivo sui Navigli? \U0001F379", 10110, 0, None, None),
    (30, 7, "Certo, alle 19?", 10111, 1, None, None),
    # Marco Esposito and Mamma, SMS
    (31, 8, "Can you send me the slides from today?", 11500, 0, None, None),
    (32, 8, "Sent them to your email", 11530, 1, None, None),
    (33, 9, "Hai mangiato? Domenica vieni a pranzo?", 11560, 0, None, None),
    (34, 9, "S\u00EC mamma, ci sono! Porto il dolce \U0001F370", 11565, 1, None, None),
]

# key: (row id, file name, colours of the two gradient ends)
ATTACHMENTS = {
    "attic": (1, "IMG_0412.png", ((200, 160, 90), (90, 60, 30))),
    "view": (2, "IMG_0519.png", ((120, 180, 235), (40, 90, 60))),
    "ramen": (3, "IMG_0603.png", ((240, 210, 150), (160, 60, 30))),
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
    database, picture_root = argv
    os.makedirs(os.path.dirname(os.path.abspath(database)), exist_ok=True)
    if os.path.exists(database):
        os.remove(database)
    db = sqlite3.connect(database)
    db.executescript(SCHEMA)
    db.execute("INSERT INTO _SqliteDatabaseProperties VALUES ('_ClientVersion', '7006')")
    db.executemany("INSERT INTO handle (ROWID, id, country, service) VALUES (?, ?, ?, ?)",
                   HANDLES)
    chats = {}
    for rowid, address, _, service in HANDLES:
        chats[rowid] = rowid
        db.execute("INSERT INTO chat (ROWID, guid, style, state, chat_identifier, service_name)"
                   " VALUES (?, ?, 45, 3, ?, ?)", (rowid, f"{service};-;{address}", address,
                                                    service))
        db.execute("INSERT INTO chat_handle_join VALUES (?, ?)", (rowid, rowid))
    services = {h[0]: h[3] for h in HANDLES}
    for rowid, handle, text, minutes, from_me, subject, attachment in MESSAGES:
        date = BASE + minutes * MINUTE
        db.execute(
            "INSERT INTO message (ROWID, guid, text, handle_id, subject, service, date, "
            "date_read, date_delivered, is_delivered, is_finished, is_from_me, is_read, is_sent, "
            "cache_has_attachments) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 1, ?, ?, ?, ?)",
            (rowid, "5A1E%04d-7C3B-4D2A-9E11-0B6F2C8D%04d" % (rowid, rowid), text, handle,
             subject, services[handle], date, 0 if from_me else date + 2 * MINUTE,
             date + 5 if from_me else 0, from_me, 0 if from_me else 1, from_me,
             1 if attachment else 0))
        db.execute("INSERT INTO chat_message_join VALUES (?, ?)", (chats[handle], rowid))
        if attachment:
            att_id, name, (top, bottom) = ATTACHMENTS[attachment]
            guid = "AB3F%04d-21C7-4E0A-8F55-7D1B9C0E%04d" % (att_id, att_id)
            folder = "Library/SMS/Attachments/%02x/%02d/%s" % (att_id * 37 % 256, att_id, guid)
            db.execute(
                "INSERT INTO attachment (ROWID, guid, created_date, start_date, filename, uti, "
                "mime_type, transfer_state, is_outgoing) VALUES (?, ?, ?, ?, ?, 'public.png', "
                "'image/png', 5, ?)",
                (att_id, guid, date, date, "~/" + folder + "/" + name, from_me))
            db.execute("INSERT INTO message_attachment_join VALUES (?, ?)", (rowid, att_id))
            target = os.path.join(picture_root, folder)
            os.makedirs(target, exist_ok=True)
            with open(os.path.join(target, name), "wb") as f:
                f.write(png(320, 240, top, bottom))
    db.commit()
    db.close()


if __name__ == "__main__":
    main(sys.argv[1:])
