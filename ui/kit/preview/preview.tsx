// A page of every kit component, used only by the screenshot script (never part of the app's build).
import { StrictMode, useState } from "react";
import { createRoot } from "react-dom/client";
import { Bell, Plus, Trash2 } from "lucide-react";
import { enUS } from "date-fns/locale/en-US";
import { t } from "../../i18n";
import "../styles.css";
import {
  AlertDialog,
  AlertDialogAction,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
  AlertDialogTrigger,
  Badge,
  Button,
  Calendar,
  Card,
  CardContent,
  CardDescription,
  CardHeader,
  CardTitle,
  Checkbox,
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
  DialogTrigger,
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuLabel,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
  Input,
  Label,
  Popover,
  PopoverContent,
  PopoverTrigger,
  Progress,
  ScrollArea,
  Select,
  SelectContent,
  SelectItem,
  SelectTrigger,
  SelectValue,
  Skeleton,
  Tabs,
  TabsContent,
  TabsList,
  TabsTrigger,
  Textarea,
  Toaster,
  Tooltip,
  TooltipContent,
  TooltipProvider,
  TooltipTrigger,
  applyFontSize,
  applyTheme,
  toast,
} from "../index";

const params = new URLSearchParams(location.search);
applyTheme(params.get("theme"));
applyFontSize(params.get("size"));

function Preview() {
  const [day, setDay] = useState<Date | undefined>(new Date(2026, 11, 9));
  return (
    <TooltipProvider>
      <div className="h-screen overflow-y-auto p-6 font-sans">
        <div className="grid max-w-5xl grid-cols-2 gap-6">
          <Card data-testid="card">
            <CardHeader>
              <CardTitle>{t("settings.priority_colors")}</CardTitle>
              <CardDescription>{t("timer.discard_description")}</CardDescription>
            </CardHeader>
            <CardContent className="flex flex-wrap gap-2">
              <Button data-testid="button-default">{t("common.save")}</Button>
              <Button variant="destructive">
                <Trash2 /> {t("common.delete")}
              </Button>
              <Button variant="outline">{t("common.cancel")}</Button>
              <Button variant="secondary">{t("common.details")}</Button>
              <Button variant="ghost">{t("common.close")}</Button>
              <Button variant="link">{t("common.view_in_redmine")}</Button>
              <Button size="sm">sm</Button>
              <Button size="lg">lg</Button>
              <Button size="icon" aria-label="add">
                <Plus />
              </Button>
              <Button disabled>{t("common.loading")}</Button>
            </CardContent>
          </Card>

          <Card>
            <CardHeader>
              <CardTitle>{t("week.goal_reached")}</CardTitle>
            </CardHeader>
            <CardContent className="space-y-3">
              <div className="flex gap-2">
                <Badge>default</Badge>
                <Badge variant="secondary">secondary</Badge>
                <Badge variant="destructive">destructive</Badge>
                <Badge variant="outline">outline</Badge>
              </div>
              <Progress value={25} />
              <Progress value={70} />
              <Skeleton className="h-4 w-40" />
              <div className="flex items-center gap-2">
                <Checkbox id="c1" defaultChecked />
                <Label htmlFor="c1">{t("settings.infinite_tabrivo")}</Label>
                <Checkbox id="c2" disabled />
                <Label htmlFor="c2">{t("common.unassigned")}</Label>
              </div>
            </CardContent>
          </Card>

          <Card>
            <CardContent className="space-y-3 pt-6">
              <Label htmlFor="i1">{t("settings.server_url")}</Label>
              <Input id="i1" data-testid="input" placeholder={t("common.search_task_by_id_or_name")} />
              <Input type="number" data-testid="number" defaultValue={8} />
              <Textarea placeholder={t("detail.write_details")} />
              <Select defaultValue="2">
                <SelectTrigger data-testid="select">
                  <SelectValue />
                </SelectTrigger>
                <SelectContent>
                  <SelectItem value="1">{t("settings.size_small")}</SelectItem>
                  <SelectItem value="2">{t("settings.size_normal")}</SelectItem>
                  <SelectItem value="3">{t("settings.size_large")}</SelectItem>
                  <SelectItem value="4" disabled>
                    {t("settings.size_xl")}
                  </SelectItem>
                </SelectContent>
              </Select>
              <Tabs defaultValue="a">
                <TabsList>
                  <TabsTrigger value="a">{t("analytics.intensity_tab")}</TabsTrigger>
                  <TabsTrigger value="b">{t("analytics.distribution_tab")}</TabsTrigger>
                  <TabsTrigger value="c">{t("analytics.records_tab")}</TabsTrigger>
                </TabsList>
                <TabsContent value="a">{t("analytics.daily_dist_desc")}</TabsContent>
                <TabsContent value="b">{t("analytics.project_split_title")}</TabsContent>
                <TabsContent value="c">{t("analytics.no_records_period")}</TabsContent>
              </Tabs>
            </CardContent>
          </Card>

          <Card>
            <CardContent className="flex flex-wrap items-start gap-2 pt-6">
              <DropdownMenu>
                <DropdownMenuTrigger asChild>
                  <Button variant="outline" data-testid="menu">
                    {t("common.my_projects")}
                  </Button>
                </DropdownMenuTrigger>
                <DropdownMenuContent>
                  <DropdownMenuLabel>{t("common.project")}</DropdownMenuLabel>
                  <DropdownMenuSeparator />
                  <DropdownMenuItem>
                    <Bell /> {t("tabrivo.board")}
                  </DropdownMenuItem>
                  <DropdownMenuItem inset>{t("week.title")}</DropdownMenuItem>
                  <DropdownMenuItem disabled>{t("projects.hidden_projects")}</DropdownMenuItem>
                </DropdownMenuContent>
              </DropdownMenu>
              <Popover>
                <PopoverTrigger asChild>
                  <Button variant="outline" data-testid="popover">
                    {t("log_time.select_date")}
                  </Button>
                </PopoverTrigger>
                <PopoverContent>{t("analytics.hourly_rate_desc")}</PopoverContent>
              </Popover>
              <Tooltip>
                <TooltipTrigger asChild>
                  <Button variant="secondary" data-testid="tooltip">
                    ?
                  </Button>
                </TooltipTrigger>
                <TooltipContent>{t("settings.show_subtasks_desc")}</TooltipContent>
              </Tooltip>
              <Dialog>
                <DialogTrigger asChild>
                  <Button data-testid="dialog">{t("common.new_issue")}</Button>
                </DialogTrigger>
                <DialogContent>
                  <DialogHeader>
                    <DialogTitle>{t("detail.create_new_issue_redmine")}</DialogTitle>
                    <DialogDescription>{t("detail.adding_task_actual_project")}</DialogDescription>
                  </DialogHeader>
                  <Input placeholder={t("detail.task_title")} />
                  <DialogFooter>
                    <Button variant="outline">{t("common.cancel")}</Button>
                    <Button onClick={() => toast.success(t("detail.task_created"))}>
                      {t("common.save")}
                    </Button>
                  </DialogFooter>
                </DialogContent>
              </Dialog>
              <AlertDialog>
                <AlertDialogTrigger asChild>
                  <Button variant="destructive" data-testid="alert">
                    {t("common.delete")}
                  </Button>
                </AlertDialogTrigger>
                <AlertDialogContent>
                  <AlertDialogHeader>
                    <AlertDialogTitle>{t("detail.delete_task_title")}</AlertDialogTitle>
                    <AlertDialogDescription>
                      {t("detail.delete_task_desc", { id: 42 })}
                    </AlertDialogDescription>
                  </AlertDialogHeader>
                  <AlertDialogFooter>
                    <AlertDialogCancel>{t("common.cancel")}</AlertDialogCancel>
                    <AlertDialogAction>{t("common.yes_delete")}</AlertDialogAction>
                  </AlertDialogFooter>
                </AlertDialogContent>
              </AlertDialog>
              <Button variant="outline" data-testid="toast" onClick={() => toast.error(t("errors.generic"))}>
                toast
              </Button>
              <ScrollArea className="h-28 w-full rounded-md border" data-testid="scroll-area">
                <div className="space-y-1 p-2 text-sm">
                  {Array.from({ length: 12 }, (_, i) => (
                    <div key={i}>
                      {t("common.task")} #{i + 1}
                    </div>
                  ))}
                </div>
              </ScrollArea>
              <div
                className="scrollbar-hide h-10 w-full overflow-y-scroll text-xs"
                data-testid="scrollbar-hide"
              >
                {Array.from({ length: 8 }, (_, i) => (
                  <div key={i}>scrollbar-hide {i}</div>
                ))}
              </div>
              <div className="dragging-overlay-wrapper rounded-lg bg-card p-2 text-sm" data-testid="drag">
                drag overlay
              </div>
            </CardContent>
          </Card>

          <div>
            <Calendar mode="single" selected={day} onSelect={setDay} defaultMonth={new Date(2026, 11, 1)} />
          </div>
          <div>
            <Calendar mode="range" locale={enUS} defaultMonth={new Date(2026, 1, 1)} numberOfMonths={2} />
          </div>
        </div>
      </div>
      <Toaster
        position="top-right"
        richColors
        closeButton
        toastOptions={{ style: { pointerEvents: "auto" } }}
      />
    </TooltipProvider>
  );
}

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <Preview />
  </StrictMode>,
);
