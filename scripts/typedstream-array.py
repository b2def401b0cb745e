#!/usr/bin/env python3
"""Prints the typedstream archive (as NSArchiver writes it) of an array of strings, as hex.

Used for fixture SQL: the attachment list of a generation-5 message is such an archive of
attachment GUIDs, e.g. X'<output>'.

    scripts/typedstream-array.py GUID [GUID ...]            NSArray of NSString
    scripts/typedstream-array.py --mutable GUID [GUID ...]  NSMutableArray of NSMutableString
"""
import argparse
import struct


class Writer:
    def __init__(self):
        self.out = bytearray(b"\x04\x0bstreamtyped")
        self.strings = {}
        self.classes = {}
        self.slots = 0
        self.integer(1000)

    def integer(self, value):
        if -110 <= value <= 127:
            self.out += struct.pack("<b", value)
        elif -32768 <= value <= 32767:
            self.out += b"\x81" + struct.pack("<h", value)
        elif -(2**31) <= value < 2**31:
            self.out += b"\x82" + struct.pack("<i", value)
        else:
            self.out += b"\x87" + struct.pack("<q", value)

    def shared_string(self, text):
        if text in self.strings:
            self.integer(self.strings[text] - 110)
            return
        self.strings[text] = len(self.strings)
        self.out += b"\x84"
        self.integer(len(text))
        self.out += text

    def class_chain(self, chain):
        for name, version in chain:
            if name in self.classes:
                self.integer(self.classes[name] - 110)
                return
            self.out += b"\x84"
            self.classes[name] = self.slots
            self.slots += 1
            self.shared_string(name)
            self.integer(version)
        self.out += b"\x85"

    def new_object(self, chain):
        self.out += b"\x84"
        self.slots += 1
        self.class_chain(chain)

    def string(self, text, mutable):
        chain = [(b"NSString", 1), (b"NSObject", 0)]
        if mutable:
            chain.insert(0, (b"NSMutableString", 1))
        self.new_object(chain)
        self.shared_string(b"+")
        data = text.encode("utf-8")
        self.integer(len(data))
        self.out += data + b"\x86"

    def array(self, items, mutable):
        self.shared_string(b"@")
        chain = [(b"NSArray", 0), (b"NSObject", 0)]
        if mutable:
            chain.insert(0, (b"NSMutableArray", 0))
        self.new_object(chain)
        self.shared_string(b"i")
        self.integer(len(items))
        for item in items:
            self.shared_string(b"@")
            self.string(item, mutable)
        self.out += b"\x86"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--mutable", action="store_true",
                        help="NSMutableArray of NSMutableString (as received messages have)")
    parser.add_argument("guids", nargs="*")
    args = parser.parse_args()
    writer = Writer()
    writer.array(args.guids, args.mutable)
    print(writer.out.hex().upper())


if __name__ == "__main__":
    main()
