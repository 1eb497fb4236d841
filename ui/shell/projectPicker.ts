// The picker's hidden projects and user order live in web storage, not in the settings, so that
// they stay per machine and need no round trip to the store.
export const HIDDEN_PROJECTS_KEY = "tabrivo_hidden_projects";
export const PROJECT_ORDER_KEY = "tabrivo_project_order";

interface HasId {
  id: number;
}

function readStoredArray(key: string): unknown[] {
  try {
    const raw = window.localStorage.getItem(key);
    if (raw === null) return [];
    const value: unknown = JSON.parse(raw);
    return Array.isArray(value) ? value : [];
  } catch {
    return [];
  }
}

export function writeStoredList(key: string, list: readonly unknown[]): void {
  try {
    window.localStorage.setItem(key, JSON.stringify(list));
  } catch {
    // Storage may be full or disabled; the picker still works for this session.
  }
}

export function readHiddenProjects(): number[] {
  return readStoredArray(HIDDEN_PROJECTS_KEY).filter((v): v is number => typeof v === "number");
}

/** Ids as texts; older entries stored as numbers are accepted and read as their text. */
export function readProjectOrder(): string[] {
  return readStoredArray(PROJECT_ORDER_KEY)
    .filter((v) => typeof v === "string" || typeof v === "number")
    .map(String);
}

/** Projects in the user's order; those the order does not name follow, in the server's order. */
export function sortByProjectOrder<T extends HasId>(projects: readonly T[], order: readonly string[]): T[] {
  const position = new Map<string, number>();
  order.forEach((id, index) => {
    if (!position.has(id)) position.set(id, index);
  });
  return projects
    .map((project, index) => ({ project, index, rank: position.get(String(project.id)) }))
    .sort((a, b) => {
      if (a.rank !== undefined && b.rank !== undefined) return a.rank - b.rank;
      if (a.rank !== undefined) return -1;
      if (b.rank !== undefined) return 1;
      return a.index - b.index;
    })
    .map((entry) => entry.project);
}

/**
 * The order after dropping `draggedId` onto `targetId`: the stored order completed with every
 * listed project, with the dragged id moved to the target's place. Ids of projects that no longer
 * exist keep their place.
 */
export function moveInProjectOrder(
  order: readonly string[],
  projects: readonly HasId[],
  draggedId: string,
  targetId: string,
): string[] {
  const next = order.map(String);
  for (const project of projects) {
    const id = String(project.id);
    if (!next.includes(id)) next.push(id);
  }
  const from = next.indexOf(draggedId);
  const to = next.indexOf(targetId);
  if (from === -1 || to === -1) return next;
  next.splice(from, 1);
  next.splice(to, 0, draggedId);
  return next;
}

export function toggleHiddenProject(hidden: readonly number[], id: number): number[] {
  return hidden.includes(id) ? hidden.filter((h) => h !== id) : [...hidden, id];
}
