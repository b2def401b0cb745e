-- 7.1 One very long single-line text, one text of many short lines, a long subject and a long
-- handle id, as far as the builder's length limit lets them grow.
CREATE TABLE handle (ROWID INTEGER PRIMARY KEY, id TEXT, service TEXT);
CREATE TABLE message (ROWID INTEGER PRIMARY KEY, text TEXT, handle_id INTEGER, subject TEXT,
  service TEXT, date INTEGER, is_from_me INTEGER, is_read INTEGER, is_sent INTEGER);
CREATE TABLE attachment (ROWID INTEGER PRIMARY KEY, filename TEXT, mime_type TEXT);
CREATE TABLE message_attachment_join (message_id INTEGER, attachment_id INTEGER);
INSERT INTO handle VALUES (1, printf('+44%.*c', 200000, '7'), 'SMS'),
  (2, 'a@example.org', 'iMessage');
INSERT INTO message (handle_id, text, subject, date) VALUES
  (1, printf('%.*c', 1000000, 'x'), printf('%.*c', 200000, 's'), 420000000),
  (2, replace(printf('%.*c', 400000, 'x'), 'x', 'y' || char(10)), NULL, 420000060);
