// Animation and gesture code for `m` components, fetched after the first render: the entry script,
// which the web view parses before anything shows, stays a hundred kilobytes smaller.
export { domAnimation as default } from "framer-motion";
