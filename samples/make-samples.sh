#!/bin/sh
# Writes the bundled sample files into this directory. The samples are committed; run this
# again only to change them. Needs printf and iconv.
set -eu
cd "$(dirname "$0")"

# Three short paragraphs written for the project, with a few letters outside ASCII.
text='Corvane sample text.
The reader turns every line end into a return.

Café au lait, naïve résumé, 10 € and “quotes”.
Last line without a line end.'

# UTF-8 without a byte-order mark: read as code-page text unless --charset "Unicode UTF8".
printf '%s' "$text" > utf8.txt
# UTF-8 with its byte-order mark.
{ printf '\357\273\277'; printf '%s' "$text"; } > utf8-bom.txt
# UTF-8 with its mark and CR LF line ends, as an editor on a PC writes it.
{ printf '\357\273\277'; printf '%s' "$text" | sed '$!s/$/\r/'; } > utf8-crlf.txt
# UTF-16 little-endian and big-endian, each with its mark and CR LF line ends.
{ printf '\377\376'; printf '%s' "$text" | sed '$!s/$/\r/' | iconv -f UTF-8 -t UTF-16LE; } \
  > utf16le-bom.txt
{ printf '\376\377'; printf '%s' "$text" | sed '$!s/$/\r/' | iconv -f UTF-8 -t UTF-16BE; } \
  > utf16be-bom.txt
# Windows code page 1252 ("ANSI", the default character set).
printf 'Caf\351 cr\350me, na\357ve fa\347ade.\r\nPrice: 10 \200.\r\n' > ansi.txt
# Shift-JIS: two lines of Japanese with a full-width space (81 40) between words.
printf '日本語の　テキスト\r\n二行目です。\r\n' | iconv -f UTF-8 -t SHIFT_JIS > shift-jis.txt
# Russian in KOI8-R and Greek in Windows code page 1253, which the default detects.
printf 'Это пример текста.\r\nЧитатель превращает каждый конец строки в возврат.\r\n' |
  iconv -f UTF-8 -t KOI8-R > koi8-r.txt
printf 'Αυτό είναι ένα δείγμα κειμένου.\r\nΚάθε τέλος γραμμής γίνεται επιστροφή.\r\n' |
  iconv -f UTF-8 -t CP1253 > greek-1253.txt
# CR LF line ends, with an empty line between two paragraphs.
printf 'First line.\r\nSecond line.\r\n\r\nNew paragraph.\r\n' > crlf.txt
# Classic CR line ends.
printf 'One\rTwo\rThree\r' > classic-cr.txt
# A drawing exchange file: text, but refused by CanRead because of its header section.
printf '  0\nSECTION\n  2\nHEADER\n  9\n$INSBASE\n 10\n0.0\n 20\n0.0\n  0\nENDSEC\n  0\nEOF\n' \
  > drawing.dxf
# Encapsulated PostScript with a bounding box: text, but refused by CanRead.
printf '%%!PS-Adobe-3.0 EPSF-3.0\n%%%%BoundingBox: 0 0 72 72\n%%%%EndComments\nnewpath 0 0 moveto 72 72 lineto stroke\nshowpage\n' \
  > figure.eps
# A small binary file: an image-like header with control bytes that text never holds.
printf '\211IMG\r\n\032\n\000\000\000\015HDR\000\000\000\020\000\000\000\020\010\002' > binary.bin
