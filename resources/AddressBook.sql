-- The simulator's sample address book (built into resources/AddressBook.sqlitedb at build
-- time): the phone's AddressBook.sqlitedb table shape with a handful of everyday contacts.
CREATE TABLE ABPerson (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, First TEXT, Last TEXT,
  Middle TEXT, FirstPhonetic TEXT, MiddlePhonetic TEXT, LastPhonetic TEXT,
  Organization TEXT, Department TEXT, Note TEXT, Kind INTEGER, Birthday TEXT,
  JobTitle TEXT, Nickname TEXT, Prefix TEXT, Suffix TEXT, FirstSort TEXT, LastSort TEXT,
  CreationDate INTEGER, ModificationDate INTEGER, CompositeNameFallback TEXT,
  ExternalIdentifier TEXT, StoreID INTEGER, DisplayName TEXT,
  ExternalRepresentation BLOB, FirstSortSection TEXT, LastSortSection TEXT,
  FirstSortLanguageIndex INTEGER DEFAULT 2147483647,
  LastSortLanguageIndex INTEGER DEFAULT 2147483647,
  PersonLink INTEGER DEFAULT -1, ImageURI TEXT, IsPreferredName INTEGER DEFAULT 1);
CREATE TABLE ABMultiValue (UID INTEGER PRIMARY KEY, record_id INTEGER, property INTEGER,
  identifier INTEGER, label INTEGER, value TEXT);
CREATE TABLE ABMultiValueLabel (value TEXT, UNIQUE(value));
CREATE TABLE ABMultiValueEntry (parent_id INTEGER, key INTEGER, value TEXT,
  UNIQUE(parent_id, key));
CREATE TABLE ABMultiValueEntryKey (value TEXT, UNIQUE(value));
CREATE TABLE ABGroup (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT,
  ExternalIdentifier TEXT, StoreID INTEGER);
CREATE TABLE ABGroupMembers (UID INTEGER PRIMARY KEY, group_id INTEGER, member_type INTEGER,
  member_id INTEGER, UNIQUE(group_id, member_type, member_id));
CREATE TABLE ABStore (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT,
  ExternalIdentifier TEXT, Type INTEGER, ConstraintsPath TEXT, ExternalModificationTag TEXT,
  StoreInternalIdentifier TEXT, AccountIdentifier TEXT, UNIQUE(StoreInternalIdentifier));

INSERT INTO ABMultiValueLabel (ROWID, value) VALUES (1, '_$!<Mobile>!$_'), (2, '_$!<Home>!$_'),
  (3, '_$!<Work>!$_'), (4, 'iPhone'), (5, '_$!<Main>!$_');

INSERT INTO ABPerson (ROWID, First, Last, Organization, Kind) VALUES
  (1, 'Giulia', 'Bianchi', NULL, 0),
  (2, 'Marco', 'Esposito', NULL, 0),
  (3, 'Emily', 'Carter', NULL, 0),
  (4, 'Daniel', 'Okafor', NULL, 0),
  (5, 'Sophie', 'Laurent', NULL, 0),
  (6, 'Jonas', 'Becker', NULL, 0),
  (7, 'Mamma', NULL, NULL, 0),
  (8, NULL, NULL, 'Farmacia Centrale', 1),
  (9, 'Ana', 'García López', NULL, 0),
  (10, 'Анна', 'Смирнова', NULL, 0),
  (11, '健太', '佐藤', NULL, 0),
  (12, 'Layla', 'Haddad', NULL, 0),
  (13, 'Piotr', 'Nowak', NULL, 0);

INSERT INTO ABMultiValue (UID, record_id, property, identifier, label, value) VALUES
  (1, 1, 3, 0, 4, '+39 347 555 0123'),
  (2, 1, 4, 0, 2, 'giulia.bianchi@example.it'),
  (3, 2, 3, 0, 1, '+39 333 5550178'),
  (4, 2, 3, 1, 3, '02 5550 1930'),
  (5, 3, 3, 0, 1, '(415) 555-0134'),
  (6, 3, 4, 0, 2, 'emily.carter@example.com'),
  (7, 3, 4, 1, 3, 'ecarter@work.example.com'),
  (8, 4, 3, 0, 1, '+1 646-555-0199'),
  (9, 5, 3, 0, 1, '+33 6 55 50 12 34'),
  (10, 5, 4, 0, 2, 'sophie.laurent@example.fr'),
  (11, 6, 3, 0, 1, '+49 151 5550 4821'),
  (12, 7, 3, 0, 2, '+39 06 5550 8811'),
  (13, 7, 3, 1, 1, '+39 340 555 9012'),
  (14, 8, 3, 0, 5, '+39 06 5550 2200'),
  (15, 9, 3, 0, 1, '+34 612 55 50 47'),
  (16, 9, 4, 0, 2, 'ana.garcia@example.es'),
  (17, 10, 3, 0, 1, '+7 916 555-01-88'),
  (18, 11, 3, 0, 4, '+81 90-5550-3321'),
  (19, 12, 4, 0, 2, 'layla.haddad@example.com'),
  (20, 13, 3, 0, 1, '+48 601 555 274');
