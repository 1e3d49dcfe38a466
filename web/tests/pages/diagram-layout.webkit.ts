// The diagram layout scenario in WebKit: Debian's MiniBrowser (WebKitGTK) through
// WebKitWebDriver. Needs a display; scripts/test.d/web runs it under Xvfb.

import { miniBrowserDriver } from "./blocks/driver";
import { diagramLayoutScenario } from "./diagram-layout";

diagramLayoutScenario("webkit", async () => ({
  open: miniBrowserDriver(),
  close: async () => undefined,
}));
