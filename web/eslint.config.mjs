// Lint for the pages: typescript-eslint's recommended rules and React's hooks rules.
import js from "@eslint/js";
import tseslint from "typescript-eslint";
import reactHooks from "eslint-plugin-react-hooks";

export default tseslint.config(
  {
    ignores: [
      "node_modules/",
      "out/",
      "cache/",
      ".next/",
      "test-results/",
      "bridge/dist/",
      "bridge/node_modules/",
      "next-env.d.ts",
      ".harness-out/",
    ],
  },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    plugins: { "react-hooks": reactHooks },
    rules: {
      ...reactHooks.configs.recommended.rules,
      // The next five judge code by whether the React Compiler may memoise it; the pages are not
      // compiled by it, and the editors keep their live model in refs and redraw on purpose.
      "react-hooks/refs": "off",
      "react-hooks/purity": "off",
      "react-hooks/immutability": "off",
      "react-hooks/incompatible-library": "off",
      // Browser-only values (the URL, the platform) are read after hydration of the static
      // export, and a new note resets its bars, in effects on purpose.
      "react-hooks/set-state-in-effect": "off",
      // Control characters are what file names, link schemes and titles are cleaned of.
      "no-control-regex": "off",
      // `const { id: _id, ...rest }` drops a field by name.
      "@typescript-eslint/no-unused-vars": ["error", { ignoreRestSiblings: true }],
    },
  },
  {
    // Build scripts and tool configuration run in Node.
    files: ["**/*.mjs", "**/*.cjs"],
    languageOptions: {
      globals: {
        console: "readonly",
        process: "readonly",
        module: "writable",
        require: "readonly",
      },
    },
  },
);
