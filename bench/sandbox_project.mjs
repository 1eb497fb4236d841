// A project of N issues in the sandbox Redmine for the benchmarks, created over REST with the
// admin key. Idempotent: only missing issues are created and only wrong statuses are set, so a run
// after another engineer's sandbox reset simply builds it again.

/** A JSON call to the Redmine REST API with `key`; resolves with the parsed body, or null when empty. */
export function redmineRest(url, key) {
  return async function rest(path, options = {}) {
    const res = await fetch(url + path, {
      ...options,
      headers: { "X-Redmine-API-Key": key, "Content-Type": "application/json" },
      signal: AbortSignal.timeout(30_000),
    });
    if (!res.ok)
      throw new Error(
        `${options.method ?? "GET"} ${path}: ${res.status} ${await res.text()}`,
      );
    const text = await res.text();
    return text ? JSON.parse(text) : null;
  };
}

/** Creates (or completes) the project and returns its id; issue n gets status statuses[n % length]. */
export async function seedProject({
  url,
  key,
  identifier,
  name,
  total,
  statuses,
}) {
  const rest = redmineRest(url, key);

  async function once() {
    let project = await rest(`/projects/${identifier}.json`).catch(() => null);
    if (!project) {
      project = await rest("/projects.json", {
        method: "POST",
        body: JSON.stringify({
          project: {
            name,
            identifier,
            tracker_ids: [1, 2, 3],
            enabled_module_names: ["issue_tracking"],
          },
        }),
      });
      await rest(`/projects/${identifier}/memberships.json`, {
        method: "POST",
        body: JSON.stringify({ membership: { user_id: 1, role_ids: [3] } }),
      });
    }
    const id = project.project.id;
    const held = (
      await rest(`/issues.json?project_id=${id}&status_id=*&limit=1`)
    ).total_count;
    const started = Date.now();
    for (let n = held; n < total; n++) {
      await rest("/issues.json", {
        method: "POST",
        body: JSON.stringify({
          issue: {
            project_id: id,
            tracker_id: 1 + (n % 3),
            status_id: statuses[n % statuses.length],
            priority_id: 1 + (n % 5),
            subject: `Bench issue ${n + 1}: ${["layout", "export", "timer", "search", "sync"][n % 5]} work`,
            estimated_hours: n % 4 ? 2 + (n % 7) : undefined,
            due_date: n % 9 === 0 ? "2030-01-01" : undefined,
          },
        }),
      });
    }
    // Redmine gives new issues the tracker's default status, so the spread over statuses is set afterwards.
    let moved = 0;
    for (let offset = 0; offset < total; offset += 100) {
      const page = await rest(
        `/issues.json?project_id=${id}&status_id=*&sort=id&limit=100&offset=${offset}`,
      );
      for (const issue of page.issues) {
        const n =
          Number(/^Bench issue (\d+)/.exec(issue.subject)?.[1] ?? 1) - 1;
        const want = statuses[n % statuses.length];
        if (issue.status.id === want) continue;
        await rest(`/issues/${issue.id}.json`, {
          method: "PUT",
          body: JSON.stringify({ issue: { status_id: want } }),
        });
        moved += 1;
      }
    }
    if (held < total || moved)
      console.log(
        `${identifier}: seeded ${total - held} issues, set ${moved} statuses in ${((Date.now() - started) / 1000).toFixed(1)} s`,
      );
    return id;
  }

  // A reset by another run meanwhile removes the project: build it again then.
  for (let attempt = 1; ; attempt++) {
    try {
      return await once();
    } catch (error) {
      if (attempt === 5) throw error;
      console.log(
        `seeding ${identifier} interrupted (${error.message}); again`,
      );
    }
  }
}
