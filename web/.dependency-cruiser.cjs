// The layering of web/src, checked by `npx depcruise src components app` in the lint suite.
// Arrows point down only: a folder of src may import its own files and the folders of lower
// layers, never one of its own layer or above. The window's composition sits near the top and
// only the pages (components/, app/) import it; the account's operations, which follow the
// window's state, stand above it until the window composes them. A folder with an index.ts is
// reached from outside through that file alone; its `testing/` folder is a second surface, for
// tests only.
//
// A new folder in src takes its place in `kLayers` (an unplaced one fails the check).

/** Low to high. */
const kLayers = [
  ["base"],
  ["native"],
  ["docmodel"],
  ["blocks", "roots"],
  ["service"],
  ["sync"],
  ["notes"],
  ["tabs", "editor", "capture", "export", "pdf", "connections", "ai"],
  ["layout", "settings"],
  ["window"],
  ["account"],
];

const kTestFile = "(\\.test\\.tsx?$|/testing/)";
const placed = kLayers.flat();
const folders = (names) => `^src/(${names.join("|")})/`;

/** Each folder may not import its layer's other folders nor any folder above. */
const upward = kLayers.flatMap((layer, rank) =>
  layer.map((name) => {
    const notBelow = kLayers
      .slice(rank)
      .flat()
      .filter((other) => other !== name);
    return {
      name: "no-import-up",
      comment: `${name} imports only ${kLayers.slice(0, rank).flat().join(", ") || "nothing else in src"}`,
      severity: "error",
      from: { path: `^src/${name}/` },
      to: { path: notBelow.length > 0 ? folders(notBelow) : "^$" },
    };
  }),
);

/** The surfaces of the folders that have an index.ts. */
const surfaces = ["native", "docmodel", "roots", "sync", "notes", "pdf", "ai", "settings"].flatMap(
  (name) => [
    {
      name: "no-import-around-index",
      comment: `outside ${name}, import src/${name}/index.ts`,
      severity: "error",
      from: { pathNot: [`^src/${name}/`, kTestFile] },
      to: { path: `^src/${name}/`, pathNot: `^src/${name}/index\\.ts$` },
    },
    {
      name: "no-import-around-index",
      comment: `a test outside ${name} imports src/${name}/index.ts or its testing/ files`,
      severity: "error",
      from: { path: kTestFile, pathNot: `^src/${name}/` },
      to: { path: `^src/${name}/`, pathNot: [`^src/${name}/index\\.ts$`, `^src/${name}/testing/`] },
    },
  ],
);

module.exports = {
  forbidden: [
    ...upward,
    ...surfaces,
    {
      name: "no-unplaced-folder",
      comment: "every folder of src has a layer in .dependency-cruiser.cjs",
      severity: "error",
      from: { path: "^src/[^/]+/", pathNot: folders(placed) },
      to: {},
    },
    {
      name: "no-import-of-pages",
      comment: "src is below the pages: it never imports components/ or app/",
      severity: "error",
      from: { path: "^src/" },
      to: { path: "^(components|app)/" },
    },
  ],
  options: {
    doNotFollow: { path: "node_modules" },
    exclude: { path: "(^|/)(node_modules|out|\\.next)/" },
    tsPreCompilationDeps: true,
    tsConfig: { fileName: "tsconfig.json" },
    enhancedResolveOptions: {
      exportsFields: ["exports"],
      conditionNames: ["import", "require", "node", "default", "types"],
      extensions: [".ts", ".tsx", ".mts", ".js", ".mjs", ".cjs", ".d.ts"],
    },
  },
};
