"use client";

// Settings › Appearance: the colour theme and the editor's typeface, text size and line width.
// Each choice is stored and shown at once.

import { useEffect, useState } from "react";
import { chooseTheme, currentTheme, kThemeEvent } from "@/components/shell/theme";
import { kThemeLabels, type Theme } from "@/src/layout/prefs";
import {
  kLineWidthChoices,
  kSettingsTexts as T,
  kTextSizeChoices,
  kTypefaceChoices,
  readEditorPrefs,
  saveEditorPrefs,
  type EditorPrefs,
} from "@/src/settings";
import { ChoiceButtons } from "./ChoiceButtons";
import { pageStorage } from "./page-storage";

const kThemeChoices = (["light", "dark", "system"] as const).map((value) => ({
  value,
  label: kThemeLabels[value],
}));

export function useCurrentTheme(): Theme {
  const [theme, setTheme] = useState<Theme>("system");
  useEffect(() => {
    setTheme(currentTheme());
    const onTheme = () => setTheme(currentTheme());
    window.addEventListener(kThemeEvent, onTheme);
    window.addEventListener("storage", onTheme);
    return () => {
      window.removeEventListener(kThemeEvent, onTheme);
      window.removeEventListener("storage", onTheme);
    };
  }, []);
  return theme;
}

export function AppearanceSection() {
  const theme = useCurrentTheme();
  const [prefs, setPrefs] = useState<EditorPrefs | null>(null);
  useEffect(() => setPrefs(readEditorPrefs(pageStorage())), []);
  const choose = (change: Partial<EditorPrefs>) => {
    const next = { ...(prefs ?? readEditorPrefs(pageStorage())), ...change };
    saveEditorPrefs(pageStorage(), document.documentElement, next);
    setPrefs(next);
  };
  return (
    <section className="settings-section" aria-labelledby="settings-appearance-title">
      <h1 id="settings-appearance-title">{T.appearanceHeading}</h1>
      <ChoiceButtons
        label={T.themeLabel}
        choices={kThemeChoices}
        value={theme}
        onChoose={chooseTheme}
      />
      {prefs && (
        <>
          <ChoiceButtons
            label={T.typefaceLabel}
            choices={kTypefaceChoices}
            value={prefs.typeface}
            onChoose={(typeface) => choose({ typeface })}
          />
          <ChoiceButtons
            label={T.textSizeLabel}
            choices={kTextSizeChoices}
            value={prefs.textScale}
            onChoose={(textScale) => choose({ textScale })}
          />
          <ChoiceButtons
            label={T.lineWidthLabel}
            choices={kLineWidthChoices}
            value={prefs.measure}
            onChoose={(measure) => choose({ measure })}
          />
        </>
      )}
    </section>
  );
}
