// Small PDFs written from scratch for the viewer's page tests and its benchmark: each one holds
// exactly the feature it is meant to exercise (a standard font that is not embedded, a predefined
// CJK character map, a JPEG 2000 image, many pages).

import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { deflateSync } from "node:zlib";

type Part = string | Buffer;

/** Writes objects 1..n (object 1 the catalog) with a correct cross-reference table. */
function writePdf(objects: Part[][]): Buffer {
  const chunks: Buffer[] = [Buffer.from("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n", "latin1")];
  let length = chunks[0]!.length;
  const offsets: number[] = [];
  objects.forEach((parts, index) => {
    offsets.push(length);
    const body = Buffer.concat([
      Buffer.from(`${index + 1} 0 obj\n`),
      ...parts.map((p) => (typeof p === "string" ? Buffer.from(p, "latin1") : p)),
      Buffer.from("\nendobj\n"),
    ]);
    chunks.push(body);
    length += body.length;
  });
  const xref = [
    `xref\n0 ${objects.length + 1}\n`,
    "0000000000 65535 f \n",
    ...offsets.map((o) => `${String(o).padStart(10, "0")} 00000 n \n`),
  ].join("");
  chunks.push(
    Buffer.from(
      `${xref}trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${length}\n%%EOF\n`,
      "latin1",
    ),
  );
  return Buffer.concat(chunks);
}

const stream = (dict: string, data: Buffer | string): Part[] => {
  const bytes = typeof data === "string" ? Buffer.from(data, "latin1") : data;
  return [`<< ${dict} /Length ${bytes.length} >>\nstream\n`, bytes, "\nendstream"];
};

/** A document of pages that share one resource dictionary (object 3), each with its content. */
function pagesPdf(
  resources: Part[][],
  contents: string[],
  size: [number, number] = [612, 792],
): Buffer {
  // 1 catalog, 2 pages, 3 resources, then the extra resource objects, then page + content pairs.
  const firstExtra = 4;
  const firstPage = firstExtra + resources.length - 1;
  const kids = contents.map((_, i) => `${firstPage + 2 * i} 0 R`).join(" ");
  const objects: Part[][] = [
    ["<< /Type /Catalog /Pages 2 0 R >>"],
    [`<< /Type /Pages /Count ${contents.length} /Kids [${kids}] >>`],
    ...resources,
  ];
  contents.forEach((content, i) => {
    objects.push([
      `<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ${size[0]} ${size[1]}] /Resources 3 0 R /Contents ${firstPage + 2 * i + 1} 0 R >>`,
    ]);
    objects.push(stream("", content));
  });
  return writePdf(objects);
}

/**
 * Standard fonts named but not embedded: Helvetica, which the browser may take from the system,
 * and ZapfDingbats, whose glyphs only the viewer's own font data has.
 */
export function standardFontPdf(): Buffer {
  return pagesPdf(
    [
      ["<< /Font << /F1 4 0 R /F2 5 0 R >> >>"],
      ["<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"],
      ["<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>"],
    ],
    [
      "BT /F1 72 Tf 60 600 Td (Standard) Tj 0 -90 Td (Helvetica) Tj /F2 96 Tf 0 -150 Td (3456) Tj ET",
    ],
  );
}

/** Japanese text through the predefined UniJIS-UCS2-H character map, the font not embedded. */
export function cjkCMapPdf(): Buffer {
  const text = "日本語のテキスト";
  const hex = Array.from(text, (c) => c.charCodeAt(0).toString(16).padStart(4, "0")).join("");
  return pagesPdf(
    [
      ["<< /Font << /F1 4 0 R >> >>"],
      [
        "<< /Type /Font /Subtype /Type0 /BaseFont /KozMinPr6N-Regular /Encoding /UniJIS-UCS2-H /DescendantFonts [5 0 R] >>",
      ],
      [
        "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /KozMinPr6N-Regular /CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 6 >> /FontDescriptor 6 0 R /DW 1000 >>",
      ],
      [
        "<< /Type /FontDescriptor /FontName /KozMinPr6N-Regular /Flags 6 /FontBBox [-437 -340 1147 1317] /ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 740 /StemV 80 >>",
      ],
    ],
    [`BT /F1 60 Tf 40 600 Td <${hex}> Tj ET`],
  );
}

/** The colour of the JPEG 2000 fixture's image: a flat orange. */
export const kJpxColour = [230, 120, 20] as const;

/** A 64 × 64 JPEG 2000 image drawn over most of the page; needs `opj_compress`. */
export function jpxPdf(): Buffer {
  const dir = mkdtempSync(join(tmpdir(), "orvane-jpx-"));
  try {
    const side = 64;
    const pixels = Buffer.alloc(side * side * 3);
    for (let i = 0; i < side * side; i++) pixels.set(kJpxColour, i * 3);
    writeFileSync(
      join(dir, "in.ppm"),
      Buffer.concat([Buffer.from(`P6\n${side} ${side}\n255\n`), pixels]),
    );
    execFileSync("opj_compress", ["-i", join(dir, "in.ppm"), "-o", join(dir, "out.jp2")], {
      stdio: "ignore",
    });
    const jp2 = readFileSync(join(dir, "out.jp2"));
    return pagesPdf(
      [
        ["<< /XObject << /Im1 4 0 R >> >>"],
        stream(
          `/Type /XObject /Subtype /Image /Width ${side} /Height ${side} /Filter /JPXDecode`,
          jp2,
        ),
      ],
      ["q 500 0 0 700 56 46 cm /Im1 Do Q"],
    );
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

/**
 * A long document: text on every page, and with `images` a small picture per page (a deflated
 * RGB gradient, different on every page so nothing can be shared between pages).
 */
export function manyPagesPdf(count: number, images = false): Buffer {
  const resources: Part[][] = [
    [
      images
        ? "<< /Font << /F1 4 0 R >> /XObject << " +
          Array.from({ length: count }, (_, i) => `/Im${i + 1} ${5 + i} 0 R`).join(" ") +
          " >> >>"
        : "<< /Font << /F1 4 0 R >> >>",
    ],
    ["<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"],
  ];
  if (images) {
    const side = 96;
    for (let n = 0; n < count; n++) {
      const rgb = Buffer.alloc(side * side * 3);
      for (let y = 0; y < side; y++)
        for (let x = 0; x < side; x++)
          rgb.set([(x * 2 + n) & 255, (y * 2 + n * 3) & 255, (n * 7) & 255], (y * side + x) * 3);
      resources.push(
        stream(
          `/Type /XObject /Subtype /Image /Width ${side} /Height ${side} /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode`,
          deflateSync(rgb),
        ),
      );
    }
  }
  const contents = Array.from({ length: count }, (_, i) => {
    const lines = Array.from(
      { length: 30 },
      (_, l) =>
        `(Page ${i + 1}, line ${l + 1}: the quick brown fox jumps over the lazy dog.) Tj 0 -18 Td`,
    ).join(" ");
    const picture = images ? ` q 200 0 0 200 356 60 cm /Im${i + 1} Do Q` : "";
    return `BT /F1 36 Tf 60 720 Td (Page ${i + 1}) Tj /F1 11 Tf 0 -40 Td ${lines} ET${picture}`;
  });
  return pagesPdf(resources, contents);
}

/** A page of text, for the malformed page trees below. */
const kTextPage = (parent: number, contents: number) =>
  `<< /Type /Page /Parent ${parent} 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> /Contents ${contents} 0 R >>`;
const kHelvetica =
  "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";

/**
 * Page trees that cannot be walked as they claim: "loop" and "middle-loop" hold a node whose kids
 * lead back to the root, after or between real pages; "empty-loop" has no page at all, only two
 * nodes that name each other; "no-pages" counts three pages and has none.
 */
export function malformedTreePdf(kind: "loop" | "middle-loop" | "empty-loop" | "no-pages"): Buffer {
  const catalog = ["<< /Type /Catalog /Pages 2 0 R >>"];
  const content = stream("", "BT /F1 24 Tf 72 700 Td (A page of a broken tree) Tj ET");
  switch (kind) {
    case "empty-loop":
      return writePdf([
        catalog,
        ["<< /Type /Pages /Count 1 /Kids [3 0 R] >>"],
        ["<< /Type /Pages /Parent 2 0 R /Count 1 /Kids [2 0 R] >>"],
      ]);
    case "no-pages":
      return writePdf([catalog, ["<< /Type /Pages /Count 3 /Kids [] >>"]]);
    case "loop":
      return writePdf([
        catalog,
        ["<< /Type /Pages /Count 3 /Kids [3 0 R 6 0 R] >>"],
        [kTextPage(2, 5)],
        [kHelvetica],
        content,
        ["<< /Type /Pages /Parent 2 0 R /Count 2 /Kids [2 0 R] >>"],
      ]);
    case "middle-loop":
      return writePdf([
        catalog,
        ["<< /Type /Pages /Count 4 /Kids [3 0 R 6 0 R 7 0 R] >>"],
        [kTextPage(2, 5)],
        [kHelvetica],
        content,
        ["<< /Type /Pages /Parent 2 0 R /Count 2 /Kids [2 0 R] >>"],
        [kTextPage(2, 5)],
      ]);
  }
}
