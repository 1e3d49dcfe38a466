// A Vitest reporter that writes the test about to run to the file named by ORVANE_RUNNING_FILE,
// so when scripts/test's bound ends a suite it can say which test was running.
import { appendFileSync } from "node:fs";
import { relative } from "node:path";
import type { Reporter, TestCase } from "vitest/node";

export default class RunningReporter implements Reporter {
  private readonly file = process.env.ORVANE_RUNNING_FILE;

  onTestCaseReady(test: TestCase): void {
    if (!this.file) return;
    const where = relative(process.cwd(), test.module.moduleId);
    appendFileSync(this.file, `${where} > ${test.fullName}\n`);
  }
}
