-- Google sign-in through the service: the browser's round trip to Google (its state and
-- nonce, where to send the browser back, the page's PKCE challenge), and the one-time code
-- the page then exchanges for a session, kept with the other one-time codes.
CREATE TABLE auth.oauth_sign_ins (
  state_hash bytea PRIMARY KEY,
  provider text NOT NULL CHECK (provider = 'google'),
  nonce text NOT NULL,
  redirect_to text NOT NULL,
  code_challenge text NOT NULL,
  code_challenge_method text NOT NULL,
  created_at_ms bigint NOT NULL
);
GRANT SELECT, INSERT, DELETE ON auth.oauth_sign_ins TO orvane_auth;

ALTER TABLE auth.one_time_tokens DROP CONSTRAINT one_time_tokens_kind_check;
ALTER TABLE auth.one_time_tokens ADD CONSTRAINT one_time_tokens_kind_check
  CHECK (kind IN ('signup', 'recovery', 'email_change', 'invite', 'oauth'));
