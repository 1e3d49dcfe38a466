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
    },
  },
);
