// The pages' own version, the front end's package version, put in at build time.

export const kAppVersion: string = process.env.NEXT_PUBLIC_ORVANE_APP_VERSION ?? "";
