-- Pulls bounded by rows and bytes, the (id, rev) listing the pages sweep with, and the writer's
-- generation checked by every folder procedure that takes the writer.

-- The scope of a read: a root of the caller's (refused with P0002 when it is not one), the
-- account notes (no root), or every note of the caller when every_root is set.
CREATE FUNCTION app.read_scope_checked(root uuid) RETURNS void LANGUAGE plpgsql STABLE AS $$
BEGIN
  IF root IS NOT NULL THEN
    PERFORM 1 FROM data.folder_roots f WHERE f.user_id = app.require_uid() AND f.id = root;
    IF NOT FOUND THEN
      RAISE EXCEPTION 'folder_root_not_found' USING ERRCODE = 'P0002';
    END IF;
  END IF;
END
$$;

-- The caller's notes of one scope whose updated_at_ms is above p_after_ms (or, with p_ids, those
-- ids), in updated_at_ms order: at most p_limit rows and no more than p_max_bytes of row JSON,
-- but always one row when there is one, so a note larger than the bound still arrives alone.
-- Stamps are unique per user (the hybrid clock), so the next pull goes on from the highest
-- updated_at_ms answered; `more` says whether rows were left out.
CREATE FUNCTION api.pull_documents(p_root_id uuid DEFAULT NULL, p_after_ms bigint DEFAULT NULL,
                                   p_ids jsonb DEFAULT NULL, p_limit integer DEFAULT 500,
                                   p_max_bytes integer DEFAULT 16777216,
                                   p_every_root boolean DEFAULT false)
RETURNS jsonb LANGUAGE plpgsql STABLE AS $$
DECLARE
  caller uuid := app.require_uid();
  wanted text[];
  answered jsonb;
  answered_count integer;
  candidates integer;
BEGIN
  IF p_limit IS NULL OR p_limit < 1 OR p_limit > 500 THEN
    RAISE EXCEPTION 'p_limit must be 1 to 500' USING ERRCODE = '22023';
  END IF;
  IF p_max_bytes IS NULL OR p_max_bytes < 1 OR p_max_bytes > 16777216 THEN
    RAISE EXCEPTION 'p_max_bytes must be 1 to 16777216' USING ERRCODE = '22023';
  END IF;
  IF p_root_id IS NOT NULL AND coalesce(p_every_root, false) THEN
    RAISE EXCEPTION 'p_every_root reads no single root' USING ERRCODE = '22023';
  END IF;
  IF p_ids IS NOT NULL THEN
    IF jsonb_typeof(p_ids) <> 'array' OR jsonb_array_length(p_ids) > 500
       OR EXISTS (SELECT 1 FROM jsonb_array_elements(p_ids) e WHERE jsonb_typeof(e) <> 'string') THEN
      RAISE EXCEPTION 'p_ids must be an array of at most 500 ids' USING ERRCODE = '22023';
    END IF;
    SELECT array_agg(value) INTO wanted FROM jsonb_array_elements_text(p_ids);
    wanted := coalesce(wanted, '{}');
  END IF;
  PERFORM app.read_scope_checked(p_root_id);

  WITH chosen AS (
    SELECT d.* FROM data.documents d
     WHERE d.user_id = caller
       AND (coalesce(p_every_root, false) OR d.root_id IS NOT DISTINCT FROM p_root_id)
       AND (wanted IS NULL OR d.id = ANY (wanted))
       AND (p_after_ms IS NULL OR d.updated_at_ms > p_after_ms)
     ORDER BY d.updated_at_ms
     LIMIT p_limit + 1
  ), sized AS (
    SELECT row_json,
           sum(octet_length(row_json::text)) OVER (ORDER BY c.updated_at_ms) AS running,
           row_number() OVER (ORDER BY c.updated_at_ms) AS n
      FROM chosen c,
           LATERAL (SELECT jsonb_build_object(
             'id', c.id, 'title', c.title, 'markdown', c.markdown,
             'created_at_ms', c.created_at_ms, 'updated_at_ms', c.updated_at_ms, 'rev', c.rev,
             'deleted', c.deleted, 'locked', c.locked,
             'deleted_at', (extract(epoch FROM c.deleted_at) * 1000)::bigint,
             'recovery_source_doc_id', c.recovery_source_doc_id,
             'recovery_source_rev', c.recovery_source_rev,
             'recovery_source_hash', c.recovery_source_hash, 'root_id', c.root_id) AS row_json) j
  )
  SELECT coalesce(jsonb_agg(row_json ORDER BY n) FILTER (WHERE n <= p_limit
                                                          AND (n = 1 OR running <= p_max_bytes)),
                  '[]'::jsonb),
         count(*) FILTER (WHERE n <= p_limit AND (n = 1 OR running <= p_max_bytes)),
         count(*)
    INTO answered, answered_count, candidates
    FROM sized;
  RETURN jsonb_build_object('rows', answered, 'more', candidates > answered_count);
END
$$;

-- The (id, rev) pairs of the caller's notes of one scope, tombstones included, by id after
-- p_after_id: the listing a device compares its cache with.
CREATE FUNCTION api.list_document_revs(p_root_id uuid DEFAULT NULL, p_after_id text DEFAULT NULL,
                                       p_limit integer DEFAULT 1000,
                                       p_every_root boolean DEFAULT false)
RETURNS jsonb LANGUAGE plpgsql STABLE AS $$
DECLARE
  caller uuid := app.require_uid();
BEGIN
  IF p_limit IS NULL OR p_limit < 1 OR p_limit > 1000 THEN
    RAISE EXCEPTION 'p_limit must be 1 to 1000' USING ERRCODE = '22023';
  END IF;
  IF p_root_id IS NOT NULL AND coalesce(p_every_root, false) THEN
    RAISE EXCEPTION 'p_every_root reads no single root' USING ERRCODE = '22023';
  END IF;
  PERFORM app.read_scope_checked(p_root_id);
  RETURN (SELECT coalesce(jsonb_agg(jsonb_build_object('id', x.id, 'rev', x.rev,
                                                       'updatedAt', x.updated_at_ms,
                                                       'deleted', x.deleted) ORDER BY x.id COLLATE "C"),
                          '[]'::jsonb)
            FROM (SELECT d.id, d.rev, d.updated_at_ms, d.deleted FROM data.documents d
                   WHERE d.user_id = caller
                     AND (coalesce(p_every_root, false) OR d.root_id IS NOT DISTINCT FROM p_root_id)
                     AND (p_after_id IS NULL OR d.id COLLATE "C" > p_after_id COLLATE "C")
                   ORDER BY d.id COLLATE "C"
                   LIMIT p_limit) x);
END
$$;

-- Every folder procedure that takes the writer now takes its generation too, so a device that
-- missed a takeover and a reconnect in between is refused even if it still held the writer.
CREATE FUNCTION app.required_generation(generation integer) RETURNS integer
LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
  IF generation IS NULL THEN
    RAISE EXCEPTION 'p_generation is required' USING ERRCODE = '22023';
  END IF;
  RETURN generation;
END
$$;

DROP FUNCTION api.push_folder_documents(uuid, text, jsonb, integer);
CREATE FUNCTION api.push_folder_documents(p_root_id uuid, p_writer text, docs jsonb,
                                          p_generation integer) RETURNS jsonb
LANGUAGE plpgsql AS $$
BEGIN
  PERFORM app.checked_root(p_root_id, p_writer, app.required_generation(p_generation), true);
  RETURN app.write_documents(app.require_uid(), docs, p_root_id);
END
$$;

DROP FUNCTION api.activate_folder_root(uuid, text, integer);
CREATE FUNCTION api.activate_folder_root(p_root_id uuid, p_writer text, p_generation integer,
                                         p_note_count integer DEFAULT NULL)
RETURNS jsonb LANGUAGE plpgsql AS $$
DECLARE
  caller uuid := app.require_uid();
  r data.folder_roots := app.checked_root(p_root_id, p_writer,
                                          app.required_generation(p_generation), false);
  clock bigint;
BEGIN
  UPDATE data.folder_roots f SET active = true, note_count = p_note_count, updated_at = now()
   WHERE f.user_id = caller AND f.id = p_root_id;
  SELECT c.max_ms INTO clock FROM data.user_clocks c WHERE c.user_id = caller;
  RETURN jsonb_build_object(
    'active', true,
    'generation', r.generation,
    -- Never below a stored stamp, so a cursor set to it misses no later write.
    'serverNowMs', greatest(app.now_ms(), coalesce(clock, 0)),
    'documents', (SELECT coalesce(jsonb_agg(jsonb_build_object(
                           'id', d.id, 'rev', d.rev, 'deleted', d.deleted,
                           'updatedAt', d.updated_at_ms) ORDER BY d.id), '[]'::jsonb)
                    FROM data.documents d WHERE d.user_id = caller AND d.root_id = p_root_id));
END
$$;

DROP FUNCTION api.remap_folder_doc(uuid, text, text, text);
CREATE FUNCTION api.remap_folder_doc(p_root_id uuid, p_writer text, p_generation integer,
                                     p_old_doc_id text, p_new_doc_id text)
RETURNS jsonb LANGUAGE plpgsql AS $$
BEGIN
  PERFORM app.checked_root(p_root_id, p_writer, app.required_generation(p_generation), true);
  IF app.folder_doc_path(p_old_doc_id, p_root_id) IS NULL
     OR app.folder_doc_path(p_new_doc_id, p_root_id) IS NULL THEN
    RAISE EXCEPTION 'outside_folder_root' USING ERRCODE = '22023';
  END IF;
  RETURN app.move_document(app.require_uid(), p_old_doc_id, p_new_doc_id, p_root_id);
END
$$;

-- The body of the former adopt_folder_docs, which now checks the generation first.
ALTER FUNCTION api.adopt_folder_docs(uuid, text, jsonb) SET SCHEMA app;
ALTER FUNCTION app.adopt_folder_docs(uuid, text, jsonb) RENAME TO adopt_folder_docs_unchecked;
CREATE FUNCTION api.adopt_folder_docs(p_root_id uuid, p_writer text, p_generation integer,
                                      p_paths jsonb) RETURNS jsonb
LANGUAGE plpgsql AS $$
BEGIN
  PERFORM app.checked_root(p_root_id, p_writer, app.required_generation(p_generation), true);
  RETURN app.adopt_folder_docs_unchecked(p_root_id, p_writer, p_paths);
END
$$;

REVOKE EXECUTE ON ALL FUNCTIONS IN SCHEMA api FROM PUBLIC;
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA api TO orvane_app;
GRANT EXECUTE ON FUNCTION app.adopt_folder_docs_unchecked(uuid, text, jsonb) TO orvane_app;
