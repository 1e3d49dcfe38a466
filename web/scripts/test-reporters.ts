// The reporters every Vitest config uses: the default one, and under scripts/test the one that
// records which test is running.
export const testReporters: string[] = process.env.ORVANE_RUNNING_FILE
  ? ["default", "./scripts/running-reporter.ts"]
  : ["default"];
