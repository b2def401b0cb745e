-- 5.1 The old layout with a value of the wrong type in every column the reader takes, and a
-- row of nothing but NULLs.
CREATE TABLE message (ROWID INTEGER PRIMARY KEY, address TEXT, date INTEGER, text TEXT,
  flags INTEGER, group_id INTEGER, subject TEXT, madrid_handle TEXT, madrid_flags INTEGER,
  madrid_attachmentInfo BLOB, is_madrid INTEGER);
CREATE TABLE msg_group (ROWID INTEGER PRIMARY KEY, type INTEGER);
CREATE TABLE group_member (ROWID INTEGER PRIMARY KEY, group_id INTEGER, address TEXT);
CREATE TABLE msg_pieces (ROWID INTEGER PRIMARY KEY, message_id INTEGER, data BLOB,
  part_id INTEGER, content_type TEXT);
CREATE TABLE madrid_chat (ROWID INTEGER PRIMARY KEY, chat_identifier TEXT);
CREATE TABLE madrid_attachment (ROWID INTEGER PRIMARY KEY, attachment_guid TEXT, filename TEXT);
INSERT INTO msg_group VALUES (1, 'x'), (NULL, NULL);
INSERT INTO group_member VALUES (1, '1', x'2b3434'), (2, 1.5, 12345), (3, NULL, NULL);
INSERT INTO message VALUES
  (1, x'00', 'soon', x'ff', 'two', 'one', 3.25, 7, 'x', 'not a stream', '1'),
  (2, 12, 1.5e18, 42, x'01', 1, x'00', x'00', 2.5, x'040b73747265616d74797065', 1),
  (3, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
INSERT INTO msg_pieces VALUES (1, 1, 'text', 'x', 1), (2, 2, x'ffd8ff', 0, 'image/jpeg'),
  (3, NULL, NULL, NULL, NULL);
INSERT INTO madrid_chat VALUES (1, x'00'), (2, NULL), (3, 7);
INSERT INTO madrid_attachment VALUES (1, NULL, '../../../../etc/passwd'), (2, 'g', x'00');
