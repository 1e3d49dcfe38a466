// The block editor's browser scenarios in WebKit: Debian's MiniBrowser (WebKitGTK) driven
// through WebKitWebDriver. Needs a display; scripts/test.d/web runs it under Xvfb.

import { miniBrowserDriver } from "./blocks/driver";
import { blockScenarios } from "./blocks/scenarios";

blockScenarios("webkit", miniBrowserDriver());
