// Prints the text of every page of a PDF file as pdf.js (a browser's viewer) extracts it for
// search and copy: items in the order it finds them, a line break where it ends a line, and a
// form feed after each page.
import { readFileSync } from "node:fs";

// The library's notes (no canvas in node) go where they cannot be taken for the text.
console.log = (...parts) => process.stderr.write(parts.join(" ") + "\n");

const pdfjs = await import("pdfjs-dist/legacy/build/pdf.mjs");
const data = new Uint8Array(readFileSync(process.argv[2]));
const document = await pdfjs.getDocument({
  data,
  verbosity: 0,
  disableFontFace: true,
  isEvalSupported: false,
}).promise;
let out = "";
for (let number = 1; number <= document.numPages; ++number) {
  const page = await document.getPage(number);
  const content = await page.getTextContent();
  for (const item of content.items) {
    out += item.str + (item.hasEOL ? "\n" : "");
  }
  out += "\f";
}
process.stdout.write(out);
