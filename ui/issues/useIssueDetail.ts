// The issue dialog's state and what it sends: loading an issue, its status and
// edits, notes, subtasks and attachments.
import { useCallback, useEffect, useState } from "react";
import {
  useRedmine,
  type Attachment,
  type Issue,
  type NameId,
  type PriorityColors,
} from "../data/useRedmine";
import { invoke, openSaveDialog } from "../host";
import { useTranslation } from "../i18n";
import { toast } from "../kit";
import {
  attachmentKind,
  base64ToBytes,
  fileExtension,
  readAttachmentReply,
  withChildStatuses,
  withStatus,
} from "./issueDetailLogic";
import { useLatestRequest } from "./latestRequest";
import { sendStatusChange } from "../data/issueChange";

export type DetailTab = "details" | "subtasks" | "history";

export interface EditForm {
  subject: string;
  description: string;
}

async function fetchAttachment(url: string) {
  const reply = await invoke("run_quarn_command", {
    command: "get_attachment_base64",
    args: JSON.stringify({ url }),
  });
  return readAttachmentReply(reply);
}

export function useIssueDetail(issueId: number | null, open: boolean, onOpenChange: (open: boolean) => void) {
  const { t } = useTranslation();
  const api = useRedmine();
  const [issue, setIssue] = useState<Issue | null>(null);
  const [statuses, setStatuses] = useState<NameId[]>([]);
  const [colors, setColors] = useState<PriorityColors>({});
  const [newSubtask, setNewSubtask] = useState("");
  const [note, setNote] = useState("");
  const [preview, setPreview] = useState<string | null>(null);
  const [editing, setEditing] = useState(false);
  const [editForm, setEditForm] = useState<EditForm>({ subject: "", description: "" });
  const [tab, setTab] = useState<DetailTab>("details");
  // Only the newest load, and a preview asked for on the issue still shown, may land.
  const beginLoad = useLatestRequest();
  const beginPreview = useLatestRequest();

  const load = useCallback(
    async (id: number) => {
      const isLatest = beginLoad();
      let loadedColors: PriorityColors = {};
      try {
        loadedColors = (await api.getPriorityColors()) ?? {};
      } catch {
        // Badges then use the default colours.
      }
      try {
        const [details, statusList] = await Promise.all([api.getIssueDetails(id), api.getStatuses()]);
        if (!details.project) throw new Error(t("errors.no_project_info"));
        let loaded = details;
        if (details.children && details.children.length > 0) {
          try {
            const page = await api.getIssues(details.project.id, null, details.id, 100, 0);
            loaded = { ...details, children: withChildStatuses(details.children, page) };
          } catch {
            // The children keep what the details gave.
          }
        }
        if (!isLatest()) return;
        setIssue(loaded);
        setStatuses(statusList ?? []);
        setColors(loadedColors);
        setEditForm({ subject: loaded.subject, description: loaded.description ?? "" });
      } catch (failure) {
        if (!isLatest()) return;
        toast.error((failure as Error)?.message || t("errors.generic"));
        onOpenChange(false);
      }
    },
    [api, beginLoad, onOpenChange, t],
  );

  useEffect(() => {
    if (open && issueId !== null) {
      // Each opening starts on the details tab.
      // eslint-disable-next-line react-hooks/set-state-in-effect
      setTab("details");
      beginPreview();
      void load(issueId);
      return;
    }
    // Closed: forget the issue; a reply still on its way is dropped.
    beginLoad();
    beginPreview();
    setIssue(null);
    setEditing(false);
    setPreview(null);
    // Loads follow the opening and the id only; `load` itself changes with the hook's readiness.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open, issueId]);

  const reload = () => {
    if (issue) void load(issue.id);
  };

  const changeStatus = async (targetId: number, statusId: number) => {
    try {
      await sendStatusChange(api, targetId, statusId);
      setIssue((shown) => shown && withStatus(shown, targetId, statusId));
      toast.success(t("common.success"));
    } catch {
      toast.error(t("common.error"));
      reload();
    }
  };

  const saveEdit = async () => {
    if (!issue) return;
    try {
      await api.updateIssue(issue.id, { subject: editForm.subject, description: editForm.description });
      toast.success(t("common.success"));
      setEditing(false);
      reload();
    } catch {
      toast.error(t("common.error"));
    }
  };

  const sendNote = async () => {
    if (!issue || note === "") return;
    try {
      await api.addIssueNote(issue.id, note);
      setNote("");
      reload();
      toast.success(t("common.success"));
    } catch {
      toast.error(t("common.error"));
    }
  };

  const addSubtask = async () => {
    if (!issue?.project || newSubtask === "") return;
    try {
      await api.createIssue({
        project_id: issue.project.id,
        subject: newSubtask,
        parent_issue_id: issue.id,
        status_id: 1,
      });
      setNewSubtask("");
      reload();
      toast.success(t("common.success"));
    } catch {
      toast.error(t("common.error"));
    }
  };

  const openAttachment = async (attachment: Attachment) => {
    if (attachmentKind(attachment.filename) === "image") {
      const isCurrent = beginPreview();
      try {
        const data = await fetchAttachment(attachment.content_url);
        if (isCurrent()) setPreview(`data:${data.mime};base64,${data.base64}`);
      } catch {
        toast.error(t("errors.generic"));
      }
      return;
    }
    toast.info(t("common.loading"));
    try {
      await invoke("run_quarn_command", {
        command: "open_attachment_temp",
        args: JSON.stringify({ url: attachment.content_url, filename: attachment.filename }),
      });
    } catch {
      toast.error(t("errors.generic"));
    }
  };

  const downloadAttachment = async (attachment: Attachment) => {
    try {
      const path = await openSaveDialog({
        defaultPath: attachment.filename,
        filters: [{ name: "Archivo", extensions: [fileExtension(attachment.filename)] }],
      });
      if (!path) return;
      toast.info(t("common.loading"));
      const data = await fetchAttachment(attachment.content_url);
      await invoke("save_file_native", { path, data: base64ToBytes(data.base64) });
      toast.success(t("common.success"));
    } catch {
      toast.error(t("common.error"));
    }
  };

  return {
    issue,
    statuses,
    colors,
    loading: api.loading,
    tab,
    setTab,
    editing,
    setEditing,
    editForm,
    setEditForm,
    note,
    setNote,
    newSubtask,
    setNewSubtask,
    preview,
    closePreview: () => setPreview(null),
    changeStatus,
    saveEdit,
    sendNote,
    addSubtask,
    openAttachment,
    downloadAttachment,
  };
}

export type IssueDetailState = ReturnType<typeof useIssueDetail>;
