-- A signed-in request's caller in one statement, so that the check, the caller's id and the
-- request's own statement travel to the engine together: the caller of a valid access token
-- (unexpired, its session not ended) becomes the transaction-local `orvane.uid` that every
-- policy reads. Any other token raises, which skips whatever was sent after it, so no
-- statement of the request runs without a verified caller. Runs as orvane_auth, the only role
-- that reads the tokens.
CREATE FUNCTION auth.request_caller(p_token_hash bytea, p_now_ms bigint)
RETURNS uuid LANGUAGE plpgsql AS $$
DECLARE
  caller uuid;
BEGIN
  SELECT a.user_id INTO caller
    FROM auth.access_tokens a JOIN auth.sessions s ON s.id = a.session_id
   WHERE a.token_hash = p_token_hash AND a.expires_at_ms > p_now_ms
     AND s.revoked_at_ms IS NULL;
  IF caller IS NULL THEN
    RAISE EXCEPTION 'bad_jwt' USING ERRCODE = 'invalid_authorization_specification';
  END IF;
  PERFORM set_config('orvane.uid', caller::text, true);
  RETURN caller;
END
$$;
REVOKE EXECUTE ON FUNCTION auth.request_caller(bytea, bigint) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION auth.request_caller(bytea, bigint) TO orvane_auth;
