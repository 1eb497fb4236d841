/**
 * The component kit.
 *
 * Exports:
 * - `cn`: class joiner (clsx, then tailwind-merge)
 * - `Button`, `buttonVariants`; `Badge`, `badgeVariants`
 * - `Card`, `CardHeader`, `CardTitle`, `CardDescription`, `CardContent`
 * - `LoadFailed`: a failed load's alert with a retry button
 * - `OnceOpened`: a dialog built the first time it opens; `lazyPart(load, fallback)`: a part whose code loads when first drawn
 * - `Progress`, `Skeleton`, `Input`, `Textarea`, `SearchInput` (magnifier, spinner, clear button), `Label`, `Checkbox`, `ScrollArea`, `ScrollBar`
 * - `DropdownMenu`, `DropdownMenuTrigger`, `DropdownMenuContent`, `DropdownMenuItem`, `DropdownMenuLabel`,
 *   `DropdownMenuSeparator`, `DropdownMenuGroup`
 * - `Select`, `SelectValue`, `SelectTrigger`, `SelectContent`, `SelectItem`, `SelectGroup`
 * - `TooltipProvider`, `Tooltip`, `TooltipTrigger`, `TooltipContent`
 * - `Popover`, `PopoverTrigger`, `PopoverContent`, `PopoverAnchor`
 * - `Dialog`, `DialogTrigger`, `DialogClose`, `DialogPortal`, `DialogOverlay`, `DialogContent`, `DialogHeader`,
 *   `DialogFooter`, `DialogTitle`, `DialogDescription`
 * - `AlertDialog`, `AlertDialogTrigger`, `AlertDialogPortal`, `AlertDialogOverlay`, `AlertDialogContent`,
 *   `AlertDialogHeader`, `AlertDialogFooter`, `AlertDialogTitle`, `AlertDialogDescription`,
 *   `AlertDialogAction`, `AlertDialogCancel`
 * - `Tabs`, `TabsList`, `TabsTrigger`, `TabsContent`
 * - `Calendar`, `CalendarCaption`
 * - `Toaster`, `toast` (sonner's)
 * - `useSortableAccessibility(ids, labelOf)`, `useSortableRole()`: a reorderable list's screen-reader texts
 * - `applyTheme(theme)`, `applyFontSize(size)`, `FONT_SIZE_CLASSES`: the html element's theme and text-size classes
 *
 * The style sheet is `kit/styles.css`, imported once by the entry script.
 */
export { cn, type ClassValue } from "./cn";
export { Button, buttonVariants, type ButtonProps } from "./button";
export { Badge, badgeVariants, type BadgeProps } from "./badge";
export { Card, CardHeader, CardTitle, CardDescription, CardContent } from "./card";
export { Progress, type ProgressProps } from "./progress";
export { Skeleton } from "./skeleton";
export { Input, Textarea } from "./input";
export { SearchInput, type SearchInputProps } from "./search-input";
export { LoadFailed, type LoadFailedProps } from "./load-failed";
export { OnceOpened } from "./once-opened";
export { lazyPart } from "./lazy-part";
export {
  useSortableAccessibility,
  useSortableRole,
  type SortableAccessibility,
} from "./sortable-accessibility";
export { Label } from "./label";
export { Checkbox } from "./checkbox";
export { ScrollArea, ScrollBar } from "./scroll-area";
export {
  DropdownMenu,
  DropdownMenuTrigger,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuLabel,
  DropdownMenuSeparator,
  DropdownMenuGroup,
} from "./dropdown-menu";
export { Select, SelectValue, SelectTrigger, SelectContent, SelectItem, SelectGroup } from "./select";
export { TooltipProvider, Tooltip, TooltipTrigger, TooltipContent, LazyTooltip } from "./tooltip";
export { Popover, PopoverTrigger, PopoverContent, PopoverAnchor } from "./popover";
export {
  Dialog,
  DialogTrigger,
  DialogClose,
  DialogPortal,
  DialogOverlay,
  DialogContent,
  DialogHeader,
  DialogFooter,
  DialogTitle,
  DialogDescription,
} from "./dialog";
export {
  AlertDialog,
  AlertDialogTrigger,
  AlertDialogPortal,
  AlertDialogOverlay,
  AlertDialogContent,
  AlertDialogHeader,
  AlertDialogFooter,
  AlertDialogTitle,
  AlertDialogDescription,
  AlertDialogAction,
  AlertDialogCancel,
} from "./alert-dialog";
export { Tabs, TabsList, TabsTrigger, TabsContent } from "./tabs";
export { Calendar, CalendarCaption, type CalendarProps } from "./calendar";
export { Toaster, toast, type ToasterProps } from "./toaster";
export { applyTheme, applyFontSize, FONT_SIZE_CLASSES } from "./theme";
