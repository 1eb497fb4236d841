// A scripted Redmine with one issue in full (notes, subtasks, a PNG, a text and a PDF attachment),
// for tests that look at the issue dialog without taking a turn on the shared sandbox: the pictures
// of the dialogs and the real window's preview.
import { readFileSync } from "node:fs";
import { createServer } from "node:http";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const icon = join(dirname(fileURLToPath(import.meta.url)), "..", "public", "icon.png");

/**
 * Starts it on 127.0.0.1; resolves with { url, close(), statusOf(id) }. Its one issue, 301, has
 * subtasks 302 and 303; a PUT of an issue's status_id is kept, and `statusOf` reads it.
 */
export function scriptedRedmine() {
  const project = { id: 1, name: "Demo", identifier: "demo", status: 1, is_public: true };
  const named = (id, name) => ({ id, name });
  const base = {
    project: named(1, "Demo"),
    tracker: named(1, "Bug"),
    status: named(2, "In Progress"),
    priority: named(3, "High"),
    author: named(1, "Redmine Admin"),
    assigned_to: named(5, "Ana Ruiz"),
    start_date: "2026-12-01",
    done_ratio: 40,
    created_on: "2026-12-01T09:00:00Z",
    updated_on: "2026-12-15T16:20:00Z",
  };
  const children = [
    {
      ...base,
      id: 302,
      subject: "Reproduce the empty column",
      status: named(3, "Resolved"),
      parent: { id: 301 },
    },
    { ...base, id: 303, subject: "Fix the refresh of the column counters", parent: { id: 301 } },
  ];
  const issue = {
    ...base,
    id: 301,
    subject: "Captura del error en el tablero (adjuntos)",
    description:
      "The board shows an empty column after a refresh.\nAdjunto una captura y el registro del servidor.\n\n  - steps: open the board, press sync",
    estimated_hours: 2.5,
    journals: [
      {
        id: 1,
        user: named(5, "Ana Ruiz"),
        notes: "Happens only after the second refresh.",
        created_on: "2026-12-10T14:30:00Z",
      },
      { id: 2, user: named(1, "Redmine Admin"), notes: "", created_on: "2026-12-11T08:00:00Z" },
      {
        id: 3,
        user: named(1, "Redmine Admin"),
        notes: "Confirmed on 6.0.\nLooking at the poll.",
        created_on: "2026-12-12T10:05:00Z",
      },
    ],
    attachments: [
      { id: 1, filename: "screenshot.png", content_url: "", filesize: 2048 },
      { id: 2, filename: "server-log.txt", content_url: "", filesize: 130 },
      { id: 3, filename: "report.pdf", content_url: "", filesize: 52_000 },
    ],
    children: children.map(({ id, subject }) => ({ id, subject })),
  };
  const reply = (res, status, body, type = "application/json") => {
    res.writeHead(status, { "Content-Type": type });
    res.end(typeof body === "string" || Buffer.isBuffer(body) ? body : JSON.stringify(body));
  };
  const statusNames = ["New", "In Progress", "Resolved", "Feedback", "Closed"];
  /** A status change: the issue keeps it for later reads, as Redmine does. */
  const update = (req, res, id) => {
    let body = "";
    req.on("data", (chunk) => (body += chunk));
    req.on("end", () => {
      const target = [issue, ...children].find((i) => i.id === id);
      const statusId = JSON.parse(body || "{}").issue?.status_id;
      if (!target) return reply(res, 404, {});
      if (statusId) target.status = named(statusId, statusNames[statusId - 1] ?? `Status ${statusId}`);
      res.writeHead(204).end();
    });
  };
  const server = createServer((req, res) => {
    const url = new URL(req.url, "http://x");
    const path = url.pathname;
    const single = /^\/issues\/(\d+)\.json$/.exec(path);
    if (req.method === "PUT" && single) return update(req, res, Number(single[1]));
    if (path.startsWith("/attachments/download/1/")) return reply(res, 200, readFileSync(icon), "image/png");
    const routes = {
      "/projects.json": { projects: [project], total_count: 1 },
      "/projects/1.json": {
        project: {
          ...project,
          trackers: [named(1, "Bug"), named(2, "Feature")],
          issue_categories: [named(1, "UI")],
        },
      },
      "/issue_statuses.json": {
        issue_statuses: statusNames.map((n, i) => named(i + 1, n)),
      },
      "/enumerations/issue_priorities.json": {
        issue_priorities: ["Low", "Normal", "High", "Urgent"].map((n, i) => ({
          ...named(i + 1, n),
          is_default: i === 1,
        })),
      },
      "/users.json": { users: [{ id: 5, login: "ana", firstname: "Ana", lastname: "Ruiz" }], total_count: 1 },
      "/users/current.json": { user: { id: 1, login: "admin", firstname: "Redmine", lastname: "Admin" } },
      "/trackers.json": { trackers: [named(1, "Bug"), named(2, "Feature")] },
      "/issues/301.json": { issue },
    };
    if (path === "/issues.json") {
      const all = url.searchParams.get("parent_id") === "301" ? children : [issue, ...children];
      const id = url.searchParams.get("issue_id");
      const list = id ? all.filter((i) => String(i.id) === id) : all;
      return reply(res, 200, { issues: list, total_count: list.length, offset: 0, limit: 100 });
    }
    if (routes[path]) return reply(res, 200, routes[path]);
    return reply(res, 200, {});
  });
  return new Promise((resolve) =>
    server.listen(0, "127.0.0.1", () => {
      const url = `http://127.0.0.1:${server.address().port}`;
      for (const a of issue.attachments) a.content_url = `${url}/attachments/download/${a.id}/${a.filename}`;
      resolve({
        url,
        close: () =>
          new Promise((r) => {
            server.closeAllConnections();
            server.close(r);
          }),
        statusOf: (id) => [issue, ...children].find((i) => i.id === id)?.status.id,
      });
    }),
  );
}
