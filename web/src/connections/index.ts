// The Notion and Slack imports as the pages see them: the cards' texts, their requests to the
// web API, the save locations and the words for a refusal.

export * from "./texts";
export * from "./api";
export * from "./refusals";
export * from "./save-locations";
