// A scripted Redmine on loopback with one project of N issues, for running the window benchmark
// while the shared sandbox is taken: the same board shape (N issues over the given statuses), with
// replies as fast as a local server gives them. Redmine's own web UI cannot be measured against it.
import { createServer } from "node:http";

/** Starts it on 127.0.0.1; resolves with { url, projectId, close() }. Issue n gets statuses[n % length]. */
export function localRedmine({ total, statuses }) {
  const named = (id, name) => ({ id, name });
  const project = {
    id: 1,
    name: "Bench",
    identifier: "bench",
    status: 1,
    is_public: true,
  };
  const issues = Array.from({ length: total }, (_, i) => ({
    id: i + 1,
    subject: `Bench issue ${i + 1}`,
    project: named(1, "Bench"),
    tracker: named(1, "Bug"),
    status: named(
      statuses[i % statuses.length],
      `Status ${statuses[i % statuses.length]}`,
    ),
    priority: named(2, "Normal"),
    author: named(1, "Redmine Admin"),
    start_date: "2026-12-01",
    done_ratio: 0,
    created_on: "2026-12-01T09:00:00Z",
    updated_on: "2026-12-15T16:20:00Z",
  }));
  const routes = {
    "/projects.json": { projects: [project], total_count: 1 },
    "/projects/1.json": {
      project: {
        ...project,
        trackers: [named(1, "Bug")],
        issue_categories: [],
      },
    },
    "/issue_statuses.json": {
      issue_statuses: [
        "New",
        "In Progress",
        "Resolved",
        "Feedback",
        "Closed",
      ].map((n, i) => named(i + 1, n)),
    },
    "/enumerations/issue_priorities.json": {
      issue_priorities: ["Low", "Normal", "High"].map((n, i) => ({
        ...named(i + 1, n),
        is_default: i === 1,
      })),
    },
    "/users.json": { users: [], total_count: 0 },
    "/users/current.json": {
      user: { id: 1, login: "admin", firstname: "Redmine", lastname: "Admin" },
    },
    "/trackers.json": { trackers: [named(1, "Bug")] },
  };
  const server = createServer((req, res) => {
    const url = new URL(req.url, "http://x");
    const reply = (status, body) => {
      res.writeHead(status, { "Content-Type": "application/json" });
      res.end(body === undefined ? "" : JSON.stringify(body));
    };
    if (req.method === "PUT") return reply(204);
    if (url.pathname === "/issues.json") {
      const status = url.searchParams.get("status_id");
      const offset = Number(url.searchParams.get("offset") ?? 0);
      const limit = Number(url.searchParams.get("limit") ?? 25);
      const list = issues.filter(
        (i) =>
          !status ||
          status === "*" ||
          status === "open" ||
          String(i.status.id) === status,
      );
      return reply(200, {
        issues: list.slice(offset, offset + limit),
        total_count: list.length,
        offset,
        limit,
      });
    }
    return reply(200, routes[url.pathname] ?? {});
  });
  return new Promise((resolve) =>
    server.listen(0, "127.0.0.1", () =>
      resolve({
        url: `http://127.0.0.1:${server.address().port}`,
        projectId: 1,
        close: () => new Promise((r) => server.close(r)),
      }),
    ),
  );
}
