import { useCallback, useEffect, useState } from "react";
import type { UseRedmine } from "../data/useRedmine";
import { LatestOnly, SEARCH_DELAY_MS, hitsToIssues, isSearchActive, type BoardIssue } from "./boardLogic";

/**
 * The search box's text and the issues it found. A search goes out 500 ms after the last change of the
 * text, the project, the held issues or readiness; a newer change drops both the pending and the
 * in-flight one, so an older reply never replaces a newer one.
 */
export function useBoardSearch(
  search: UseRedmine["searchIssuesGlobal"],
  projectKey: string | null,
  issues: BoardIssue[],
  ready: boolean,
) {
  const [searchText, setSearchText] = useState("");
  const [searchResults, setSearchResults] = useState<BoardIssue[]>([]);
  const [isSearching, setIsSearching] = useState(false);
  const [searches] = useState(() => new LatestOnly());

  const onTextChange = useCallback((text: string) => {
    setSearchText(text);
    const active = isSearchActive(text);
    setIsSearching(active);
    if (!active) setSearchResults((r) => (r.length ? [] : r));
  }, []);

  useEffect(() => {
    searches.cancel();
    if (!isSearchActive(searchText)) return;
    const ticket = searches.next();
    const handle = setTimeout(() => {
      search(searchText, projectKey)
        .then((hits) => {
          if (searches.isCurrent(ticket)) setSearchResults(hitsToIssues(hits ?? [], issues));
        })
        .catch((error: unknown) => console.error("Search failed:", error))
        .finally(() => {
          if (searches.isCurrent(ticket)) setIsSearching(false);
        });
    }, SEARCH_DELAY_MS);
    return () => clearTimeout(handle);
    // Readiness starts a new search although the request does not read it.
  }, [searchText, projectKey, issues, ready, search, searches]);

  return { searchText, searchResults, isSearching, onTextChange };
}
