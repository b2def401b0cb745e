-- 7.1 Dates at and beyond what the clock functions hold: the largest and smallest integers,
-- the largest one that survives the 2001 offset, reals out of range, text and a blob.
CREATE TABLE handle (ROWID INTEGER PRIMARY KEY, id TEXT, service TEXT);
CREATE TABLE message (ROWID INTEGER PRIMARY KEY, text TEXT, handle_id INTEGER, subject TEXT,
  service TEXT, date INTEGER, is_from_me INTEGER, is_read INTEGER, is_sent INTEGER);
CREATE TABLE attachment (ROWID INTEGER PRIMARY KEY, filename TEXT, mime_type TEXT);
CREATE TABLE message_attachment_join (message_id INTEGER, attachment_id INTEGER);
INSERT INTO handle VALUES (1, '+447700900123', 'SMS'), (2, 'a@example.org', 'iMessage');
INSERT INTO message (handle_id, text, date) VALUES
  (1, 'max', 9223372036854775807), (1, 'min', -9223372036854775808),
  (1, 'offset', 9223372035876468607), (2, 'max', 9223372036854775807),
  (2, 'min', -9223372036854775808), (1, 'real', 1e300), (2, 'real', -1e300),
  (1, 'text', '2014-01-01'), (2, 'blob', x'00ff'), (1, 'null', NULL);
