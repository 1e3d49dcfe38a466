-- The sync procedures. All run as the caller (SECURITY INVOKER), so the row policies apply
-- to every statement in them; the caller id they compare with is the same app.uid().

-- A field of a pushed document, checked for its JSON type; a wrong type is a data error
-- (class 22) so that the pages can split a batch and find the note that breaks the rule.
CREATE FUNCTION app.field(doc jsonb, key text, kind text, required boolean DEFAULT true)
RETURNS jsonb LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  v jsonb := doc -> key;
BEGIN
  IF v IS NULL OR jsonb_typeof(v) = 'null' THEN
    IF required THEN
      RAISE EXCEPTION 'document field "%" is required', key USING ERRCODE = '22023';
    END IF;
    RETURN NULL;
  END IF;
  IF jsonb_typeof(v) <> kind THEN
    RAISE EXCEPTION 'document field "%" must be a %', key, kind USING ERRCODE = '22023';
  END IF;
  RETURN v;
END
$$;

-- The relative path of a folder document id of that root, or null when the id is not one.
CREATE FUNCTION app.folder_doc_path(doc_id text, root uuid) RETURNS text
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  prefix text := 'fr:' || root::text || '/';
  rel text;
  seg text;
BEGIN
  IF doc_id IS NULL OR left(doc_id, length(prefix)) <> prefix THEN
    RETURN NULL;
  END IF;
  rel := substr(doc_id, length(prefix) + 1);
  IF rel = '' OR left(rel, 1) = '/' OR strpos(rel, E'\\') > 0 OR rel ~ '^[A-Za-z]:' THEN
    RETURN NULL;
  END IF;
  FOREACH seg IN ARRAY string_to_array(rel, '/') LOOP
    IF seg IN ('', '.', '..') THEN
      RETURN NULL;
    END IF;
  END LOOP;
  RETURN rel;
END
$$;

-- Takes the caller's clock row first, before any document row: every document write of one
-- user then waits at the same place, so two pushes naming the same notes in another order
-- queue up instead of deadlocking.
CREATE FUNCTION app.lock_user_clock(caller uuid) RETURNS void LANGUAGE sql AS $$
  INSERT INTO data.user_clocks AS c (user_id, max_ms) VALUES (caller, 0)
  ON CONFLICT (user_id) DO UPDATE SET max_ms = c.max_ms
$$;

CREATE FUNCTION app.document_result(doc_id text, applied boolean, reason text,
                                    stored data.documents) RETURNS jsonb
LANGUAGE sql IMMUTABLE AS $$
  SELECT jsonb_strip_nulls(jsonb_build_object(
    'id', doc_id, 'applied', applied, 'reason', reason,
    'rev', (stored).rev, 'updatedAt', (stored).updated_at_ms))
$$;

-- Writes one pushed document of the caller (an account note when root is null, else a note
-- of that folder root) and answers {id, applied, reason?, rev?, updatedAt?}. A version whose
-- rev is not above the stored one is "stale" unless it is the stored version itself (a retry
-- of a push whose answer was lost), which counts as applied.
CREATE FUNCTION app.write_document(caller uuid, doc jsonb, root uuid) RETURNS jsonb
LANGUAGE plpgsql AS $$
DECLARE
  doc_id text;
  in_rev integer;
  in_title text;
  in_markdown text;
  in_deleted boolean;
  in_locked boolean;
  in_updated bigint;
  in_created bigint;
  recovery_id text;
  place_workspace uuid;
  place_folder uuid;
  place_position double precision;
  stored data.documents;
  written data.documents;
BEGIN
  IF jsonb_typeof(doc) IS DISTINCT FROM 'object' THEN
    RAISE EXCEPTION 'each document must be an object' USING ERRCODE = '22023';
  END IF;
  -- One test for the usual, well-formed note; field by field only to name what is wrong.
  IF jsonb_typeof(doc -> 'id') IS DISTINCT FROM 'string'
     OR jsonb_typeof(doc -> 'rev') IS DISTINCT FROM 'number'
     OR jsonb_typeof(doc -> 'updatedAt') IS DISTINCT FROM 'number'
     OR coalesce(jsonb_typeof(doc -> 'title'), 'null') NOT IN ('string', 'null')
     OR coalesce(jsonb_typeof(doc -> 'markdown'), 'null') NOT IN ('string', 'null')
     OR coalesce(jsonb_typeof(doc -> 'deleted'), 'null') NOT IN ('boolean', 'null')
     OR coalesce(jsonb_typeof(doc -> 'locked'), 'null') NOT IN ('boolean', 'null')
     OR coalesce(jsonb_typeof(doc -> 'createdAt'), 'null') NOT IN ('number', 'null') THEN
    PERFORM app.field(doc, 'id', 'string'), app.field(doc, 'rev', 'number'),
            app.field(doc, 'updatedAt', 'number'), app.field(doc, 'title', 'string', false),
            app.field(doc, 'markdown', 'string', false), app.field(doc, 'deleted', 'boolean', false),
            app.field(doc, 'locked', 'boolean', false), app.field(doc, 'createdAt', 'number', false);
  END IF;
  doc_id := doc ->> 'id';
  in_rev := (doc ->> 'rev')::integer;
  in_title := coalesce(doc ->> 'title', '');
  in_markdown := coalesce(doc ->> 'markdown', '');
  in_deleted := coalesce((doc ->> 'deleted')::boolean, false);
  in_locked := coalesce((doc ->> 'locked')::boolean, false);
  in_updated := (doc ->> 'updatedAt')::numeric::bigint;
  in_created := coalesce((doc ->> 'createdAt')::numeric::bigint, in_updated);
  IF in_deleted THEN
    in_markdown := '';
  END IF;

  IF root IS NULL THEN
    IF left(doc_id, 3) = 'fr:' THEN
      RETURN app.document_result(doc_id, false, 'folder_document_requires_root', NULL);
    END IF;
  ELSIF app.folder_doc_path(doc_id, root) IS NULL THEN
    RETURN app.document_result(doc_id, false, 'outside_folder_root', NULL);
  END IF;

  SELECT * INTO stored FROM data.documents d WHERE d.user_id = caller AND d.id = doc_id FOR UPDATE;
  IF FOUND THEN
    IF stored.rev > in_rev
       OR (stored.rev = in_rev AND (stored.title, stored.markdown, stored.deleted)
                                   IS DISTINCT FROM (in_title, in_markdown, in_deleted)) THEN
      RETURN app.document_result(doc_id, false, 'stale', stored);
    END IF;
    IF stored.rev = in_rev THEN
      RETURN app.document_result(doc_id, true, NULL, stored);
    END IF;
    UPDATE data.documents d
       SET title = in_title, markdown = in_markdown, rev = in_rev, deleted = in_deleted,
           locked = in_locked, updated_at_ms = in_updated,
           deleted_at = CASE WHEN in_deleted THEN coalesce(stored.deleted_at, now()) END,
           automation_capability = coalesce(doc ->> 'automationCapability', stored.automation_capability)
     WHERE d.user_id = caller AND d.id = doc_id
    RETURNING * INTO written;
    RETURN app.document_result(doc_id, true, NULL, written);
  END IF;

  recovery_id := app.field(doc, 'recoverySourceDocId', 'string', false) #>> '{}';
  IF recovery_id IS NOT NULL THEN
    PERFORM 1 FROM data.documents d WHERE d.user_id = caller AND d.id = recovery_id;
    IF NOT FOUND THEN
      RETURN app.document_result(doc_id, false, 'recovery_source_unavailable', NULL);
    END IF;
  ELSIF root IS NULL THEN
    -- The first placement of a new account note, kept only when it names the caller's own
    -- workspace and folder.
    place_workspace := (app.field(doc, 'workspaceId', 'string', false) #>> '{}')::uuid;
    place_folder := (app.field(doc, 'folderId', 'string', false) #>> '{}')::uuid;
    place_position := (app.field(doc, 'position', 'number', false) #>> '{}')::double precision;
    IF place_workspace IS NOT NULL THEN
      PERFORM 1 FROM data.workspaces w WHERE w.user_id = caller AND w.id = place_workspace;
      IF NOT FOUND THEN
        place_workspace := NULL;
      END IF;
    END IF;
    IF place_folder IS NOT NULL THEN
      PERFORM 1 FROM data.folders f
       WHERE f.user_id = caller AND f.id = place_folder AND f.workspace_id = place_workspace;
      IF NOT FOUND THEN
        place_folder := NULL;
      END IF;
    END IF;
  END IF;

  INSERT INTO data.documents AS d
    (user_id, id, title, markdown, created_at_ms, updated_at_ms, rev, deleted, locked, deleted_at,
     recovery_source_doc_id, recovery_source_rev, recovery_source_hash, root_id, workspace_id,
     folder_id, position, automation_capability)
  VALUES
    (caller, doc_id, in_title, in_markdown, in_created, in_updated, in_rev, in_deleted, in_locked,
     CASE WHEN in_deleted THEN now() END, recovery_id,
     (app.field(doc, 'recoverySourceRev', 'number', false) #>> '{}')::integer,
     app.field(doc, 'recoverySourceHash', 'string', false) #>> '{}', root, place_workspace,
     place_folder, place_position, doc ->> 'automationCapability')
  RETURNING * INTO written;
  RETURN app.document_result(doc_id, true, NULL, written);
END
$$;

CREATE FUNCTION app.write_documents(caller uuid, docs jsonb, root uuid) RETURNS jsonb
LANGUAGE plpgsql AS $$
DECLARE
  results jsonb := '[]';
  doc jsonb;
BEGIN
  IF jsonb_typeof(docs) IS DISTINCT FROM 'array' THEN
    RAISE EXCEPTION 'docs must be an array' USING ERRCODE = '22023';
  END IF;
  IF jsonb_array_length(docs) > 1000 THEN
    RAISE EXCEPTION 'at most 1000 documents per push' USING ERRCODE = '22023';
  END IF;
  PERFORM app.lock_user_clock(caller);
  FOR doc IN SELECT value FROM jsonb_array_elements(docs) LOOP
    results := results || jsonb_build_array(app.write_document(caller, doc, root));
  END LOOP;
  RETURN results;
END
$$;

-- The caller's root, locked, after the writer credential (and generation, when given) and,
-- when asked, its active flag are checked.
CREATE FUNCTION app.checked_root(root uuid, writer text, expected_generation integer,
                                 need_active boolean) RETURNS data.folder_roots
LANGUAGE plpgsql AS $$
DECLARE
  r data.folder_roots;
BEGIN
  SELECT * INTO r FROM data.folder_roots f
   WHERE f.user_id = app.require_uid() AND f.id = root FOR UPDATE;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'folder_root_not_found' USING ERRCODE = 'P0002';
  END IF;
  IF r.writer_hash IS NULL OR writer IS NULL OR r.writer_hash <> app.secret_hash(writer)
     OR (expected_generation IS NOT NULL AND expected_generation <> r.generation) THEN
    RAISE EXCEPTION 'root_writer_revoked' USING ERRCODE = '42501';
  END IF;
  IF need_active AND NOT r.active THEN
    RAISE EXCEPTION 'folder_root_inactive' USING ERRCODE = '55000';
  END IF;
  RETURN r;
END
$$;

CREATE FUNCTION api.push_documents(docs jsonb) RETURNS jsonb LANGUAGE plpgsql AS $$
BEGIN
  RETURN app.write_documents(app.require_uid(), docs, NULL);
END
$$;

CREATE FUNCTION api.push_folder_documents(p_root_id uuid, p_writer text, docs jsonb,
                                          p_generation integer DEFAULT NULL) RETURNS jsonb
LANGUAGE plpgsql AS $$
BEGIN
  PERFORM app.checked_root(p_root_id, p_writer, p_generation, true);
  RETURN app.write_documents(app.require_uid(), docs, p_root_id);
END
$$;

-- Issues a new writer credential for the root on this device. A root that already has a
-- writer is connected elsewhere unless the caller takes it over; taking over moves the
-- generation on, which stops the other device's mirror.
CREATE FUNCTION api.connect_folder_root(p_root_id uuid, p_name text, p_takeover boolean DEFAULT false)
RETURNS jsonb LANGUAGE plpgsql AS $$
DECLARE
  caller uuid := app.require_uid();
  r data.folder_roots;
  writer text := app.random_secret();
  next_generation integer;
BEGIN
  IF p_root_id IS NULL OR p_name IS NULL OR p_name = '' THEN
    RAISE EXCEPTION 'p_root_id and p_name are required' USING ERRCODE = '22023';
  END IF;
  SELECT * INTO r FROM data.folder_roots f WHERE f.user_id = caller AND f.id = p_root_id FOR UPDATE;
  IF FOUND THEN
    IF r.writer_hash IS NOT NULL AND NOT coalesce(p_takeover, false) THEN
      RETURN jsonb_build_object('connected', false, 'reason', 'root_connected_elsewhere',
                                'generation', r.generation);
    END IF;
    UPDATE data.folder_roots f
       SET writer_hash = app.secret_hash(writer), generation = f.generation + 1, active = false,
           name = p_name, updated_at = now()
     WHERE f.user_id = caller AND f.id = p_root_id
    RETURNING f.generation INTO next_generation;
  ELSE
    INSERT INTO data.folder_roots (user_id, id, name, writer_hash, generation, active)
    VALUES (caller, p_root_id, p_name, app.secret_hash(writer), 1, false)
    RETURNING generation INTO next_generation;
  END IF;
  RETURN jsonb_build_object('connected', true, 'writer', writer, 'generation', next_generation);
END
$$;

CREATE FUNCTION api.activate_folder_root(p_root_id uuid, p_writer text, p_note_count integer DEFAULT NULL)
RETURNS jsonb LANGUAGE plpgsql AS $$
DECLARE
  caller uuid := app.require_uid();
  r data.folder_roots := app.checked_root(p_root_id, p_writer, NULL, false);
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

CREATE FUNCTION api.deactivate_folder_root(p_root_id uuid, p_writer text) RETURNS jsonb
LANGUAGE plpgsql AS $$
DECLARE
  caller uuid := app.require_uid();
  next_generation integer;
BEGIN
  PERFORM app.checked_root(p_root_id, p_writer, NULL, false);
  UPDATE data.folder_roots f SET active = false, generation = f.generation + 1, updated_at = now()
   WHERE f.user_id = caller AND f.id = p_root_id
  RETURNING f.generation INTO next_generation;
  RETURN jsonb_build_object('active', false, 'generation', next_generation);
END
$$;

-- Moves one of the caller's documents to a new id: the new id gets the content with the next
-- revision and the old id becomes a tombstone, so every device hears of both.
CREATE FUNCTION app.move_document(caller uuid, old_id text, new_id text, root uuid) RETURNS jsonb
LANGUAGE plpgsql AS $$
DECLARE
  old_doc data.documents;
  target data.documents;
  next_rev integer;
BEGIN
  IF old_id = new_id THEN
    RAISE EXCEPTION 'old and new document ids are the same' USING ERRCODE = '22023';
  END IF;
  PERFORM app.lock_user_clock(caller);
  SELECT * INTO old_doc FROM data.documents d
   WHERE d.user_id = caller AND d.id = old_id AND NOT d.deleted FOR UPDATE;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'document "%" not found', old_id USING ERRCODE = 'P0002';
  END IF;
  SELECT * INTO target FROM data.documents d WHERE d.user_id = caller AND d.id = new_id FOR UPDATE;
  IF FOUND AND NOT target.deleted THEN
    RAISE EXCEPTION 'document "%" already exists', new_id USING ERRCODE = '55000';
  END IF;
  next_rev := greatest(old_doc.rev, coalesce(target.rev, 0)) + 1;
  INSERT INTO data.documents AS d
    (user_id, id, title, markdown, created_at_ms, updated_at_ms, rev, deleted, locked, root_id,
     workspace_id, folder_id, position, automation_capability)
  VALUES (caller, new_id, old_doc.title, old_doc.markdown, old_doc.created_at_ms, app.now_ms(),
          next_rev, false, old_doc.locked, root, old_doc.workspace_id, old_doc.folder_id,
          old_doc.position, old_doc.automation_capability)
  ON CONFLICT (user_id, id) DO UPDATE
    SET title = EXCLUDED.title, markdown = EXCLUDED.markdown, updated_at_ms = EXCLUDED.updated_at_ms,
        rev = EXCLUDED.rev, deleted = false, deleted_at = NULL, locked = EXCLUDED.locked;
  UPDATE data.documents d
     SET deleted = true, markdown = '', rev = d.rev + 1, deleted_at = now(), updated_at_ms = app.now_ms()
   WHERE d.user_id = caller AND d.id = old_id;
  RETURN jsonb_build_object('remapped', true, 'oldDocId', old_id, 'newDocId', new_id, 'rev', next_rev);
END
$$;

CREATE FUNCTION api.remap_folder_doc(p_root_id uuid, p_writer text, p_old_doc_id text, p_new_doc_id text)
RETURNS jsonb LANGUAGE plpgsql AS $$
BEGIN
  PERFORM app.checked_root(p_root_id, p_writer, NULL, true);
  IF app.folder_doc_path(p_old_doc_id, p_root_id) IS NULL
     OR app.folder_doc_path(p_new_doc_id, p_root_id) IS NULL THEN
    RAISE EXCEPTION 'outside_folder_root' USING ERRCODE = '22023';
  END IF;
  RETURN app.move_document(app.require_uid(), p_old_doc_id, p_new_doc_id, p_root_id);
END
$$;

CREATE FUNCTION api.remap_note_doc(p_old_doc_id text, p_new_doc_id text) RETURNS jsonb
LANGUAGE plpgsql AS $$
BEGIN
  IF left(p_old_doc_id, 3) = 'fr:' OR left(p_new_doc_id, 3) = 'fr:'
     OR coalesce(p_new_doc_id, '') = '' THEN
    RAISE EXCEPTION 'outside_account_root' USING ERRCODE = '22023';
  END IF;
  RETURN app.move_document(app.require_uid(), p_old_doc_id, p_new_doc_id, NULL);
END
$$;

-- Takes notes of the former single-folder design (account notes whose id is the path inside
-- the folder) into the root: each becomes "fr:<root>/<path>" and the old id a tombstone.
-- Paths without such a note, or whose folder id is already taken, are skipped.
CREATE FUNCTION api.adopt_folder_docs(p_root_id uuid, p_writer text, p_paths jsonb) RETURNS jsonb
LANGUAGE plpgsql AS $$
DECLARE
  caller uuid := app.require_uid();
  rel text;
  new_id text;
  adopted integer := 0;
  skipped integer := 0;
BEGIN
  PERFORM app.checked_root(p_root_id, p_writer, NULL, true);
  IF jsonb_typeof(p_paths) IS DISTINCT FROM 'array' THEN
    RAISE EXCEPTION 'p_paths must be an array of relative paths' USING ERRCODE = '22023';
  END IF;
  IF jsonb_array_length(p_paths) > 20000 THEN
    RAISE EXCEPTION 'at most 20000 paths per call' USING ERRCODE = '22023';
  END IF;
  FOR rel IN SELECT value FROM jsonb_array_elements_text(p_paths) LOOP
    new_id := 'fr:' || p_root_id::text || '/' || rel;
    IF app.folder_doc_path(new_id, p_root_id) IS NULL THEN
      RAISE EXCEPTION 'invalid relative path "%"', rel USING ERRCODE = '22023';
    END IF;
    PERFORM 1 FROM data.documents d
     WHERE d.user_id = caller AND d.id = rel AND d.root_id IS NULL AND NOT d.deleted;
    IF NOT FOUND THEN
      skipped := skipped + 1;
      CONTINUE;
    END IF;
    PERFORM 1 FROM data.documents d WHERE d.user_id = caller AND d.id = new_id AND NOT d.deleted;
    IF FOUND THEN
      skipped := skipped + 1;
      CONTINUE;
    END IF;
    PERFORM app.move_document(caller, rel, new_id, p_root_id);
    adopted := adopted + 1;
  END LOOP;
  RETURN jsonb_build_object('adopted', adopted, 'skipped', skipped);
END
$$;

CREATE FUNCTION app.reconciliation_json(r data.document_sync_reconciliations) RETURNS jsonb
LANGUAGE sql IMMUTABLE AS $$
  SELECT jsonb_strip_nulls(jsonb_build_object(
    'conflictId', r.conflict_id, 'docId', r.doc_id, 'canonicalRevision', r.canonical_revision,
    'canonicalHash', r.canonical_hash, 'localHash', r.local_hash, 'status', r.status,
    'recoveryDocId', r.recovery_doc_id))
$$;

-- The open reconciliation of one of the caller's notes, or null.
CREATE FUNCTION api.get_document_sync_reconciliation(p_doc_id text) RETURNS jsonb
LANGUAGE plpgsql STABLE AS $$
DECLARE
  r data.document_sync_reconciliations;
BEGIN
  SELECT * INTO r FROM data.document_sync_reconciliations x
   WHERE x.user_id = app.require_uid() AND x.doc_id = p_doc_id AND x.status = 'open';
  IF NOT FOUND THEN
    RETURN NULL;
  END IF;
  RETURN app.reconciliation_json(r);
END
$$;

-- Resolves an open reconciliation keeping the stored version: the refused text becomes a
-- recovery note pointing at the stored one.
CREATE FUNCTION api.resolve_note_sync_conflict(p_conflict_id uuid, p_expected_current_revision integer,
                                               p_resolution text) RETURNS jsonb
LANGUAGE plpgsql AS $$
DECLARE
  caller uuid := app.require_uid();
  r data.document_sync_reconciliations;
  canonical data.documents;
  recovery_id text;
BEGIN
  IF p_resolution IS DISTINCT FROM 'keep_server' THEN
    RAISE EXCEPTION 'unsupported resolution "%"', p_resolution USING ERRCODE = '22023';
  END IF;
  PERFORM app.lock_user_clock(caller);
  SELECT * INTO r FROM data.document_sync_reconciliations x
   WHERE x.user_id = caller AND x.conflict_id = p_conflict_id AND x.status = 'open' FOR UPDATE;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'No pending sync reconciliation for this note' USING ERRCODE = 'P0002';
  END IF;
  SELECT * INTO canonical FROM data.documents d WHERE d.user_id = caller AND d.id = r.doc_id FOR UPDATE;
  IF NOT FOUND OR canonical.rev <> p_expected_current_revision THEN
    RAISE EXCEPTION 'document revision changed' USING ERRCODE = '55000';
  END IF;
  recovery_id := 'recovery-' || encode(sha256(convert_to(
    r.doc_id || E'\n' || canonical.rev::text || E'\n' || r.local_hash, 'UTF8')), 'hex');
  INSERT INTO data.documents AS d
    (user_id, id, title, markdown, created_at_ms, updated_at_ms, rev, recovery_source_doc_id,
     recovery_source_rev, recovery_source_hash)
  VALUES (caller, recovery_id, r.local_title || ' (recovery)', r.local_markdown, app.now_ms(),
          app.now_ms(), 1, r.doc_id, canonical.rev, r.canonical_hash)
  ON CONFLICT (user_id, id) DO NOTHING;
  UPDATE data.document_sync_reconciliations x SET status = 'resolved', recovery_doc_id = recovery_id
   WHERE x.user_id = caller AND x.conflict_id = p_conflict_id;
  RETURN jsonb_build_object('resolved', true, 'docId', r.doc_id, 'canonicalRevision', canonical.rev,
                            'canonicalHash', r.canonical_hash, 'recoveryDocId', recovery_id);
END
$$;

REVOKE EXECUTE ON ALL FUNCTIONS IN SCHEMA api FROM PUBLIC;
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA api TO orvane_app;
