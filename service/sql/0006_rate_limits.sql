-- Rate limits that hold across every server: one counting window per (bucket, key). The key
-- is the SHA-256 of what is counted (an address as typed, a client's IP address), so a
-- window says nothing about whether an account exists and keeps no address in the clear.
CREATE TABLE auth.rate_limits (
  bucket text NOT NULL,
  key_hash bytea NOT NULL,
  window_start_ms bigint NOT NULL,
  window_ms bigint NOT NULL CHECK (window_ms > 0),
  taken integer NOT NULL,
  PRIMARY KEY (bucket, key_hash)
);
GRANT SELECT, INSERT, UPDATE, DELETE ON auth.rate_limits TO orvane_auth;

-- Takes one slot of the window: answers 0 when the slot was free, else the milliseconds until
-- the window ends. The upsert locks the row, so concurrent requests for one key count one
-- after another. A window that has ended counts as none; now and then such rows are dropped.
CREATE FUNCTION auth.take_rate_slot(p_bucket text, p_key_hash bytea, p_now_ms bigint,
                                    p_limit integer, p_window_ms bigint)
RETURNS bigint LANGUAGE plpgsql AS $$
DECLARE
  started bigint;
  used integer;
BEGIN
  INSERT INTO auth.rate_limits AS r (bucket, key_hash, window_start_ms, window_ms, taken)
  VALUES (p_bucket, p_key_hash, p_now_ms, p_window_ms, 1)
  ON CONFLICT (bucket, key_hash) DO UPDATE SET
    window_start_ms = CASE WHEN r.window_start_ms + r.window_ms <= p_now_ms THEN p_now_ms
                           ELSE r.window_start_ms END,
    taken = CASE WHEN r.window_start_ms + r.window_ms <= p_now_ms THEN 1
                 ELSE least(r.taken + 1, p_limit + 1) END,
    window_ms = p_window_ms
  RETURNING window_start_ms, taken INTO started, used;
  IF random() < 0.01 THEN
    -- Rows another request holds are skipped, so the clean-up never waits or deadlocks.
    DELETE FROM auth.rate_limits d USING (
      SELECT bucket, key_hash FROM auth.rate_limits
      WHERE window_start_ms + window_ms <= p_now_ms LIMIT 1000 FOR UPDATE SKIP LOCKED) ended
    WHERE d.bucket = ended.bucket AND d.key_hash = ended.key_hash;
  END IF;
  IF used <= p_limit THEN
    RETURN 0;
  END IF;
  RETURN greatest(1, least(p_window_ms, started + p_window_ms - p_now_ms));
END
$$;
REVOKE EXECUTE ON FUNCTION auth.take_rate_slot(text, bytea, bigint, integer, bigint) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION auth.take_rate_slot(text, bytea, bigint, integer, bigint) TO orvane_auth;
