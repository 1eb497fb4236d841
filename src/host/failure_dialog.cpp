// A start-up failure shown where a desktop user looks: a window of its own.
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <string>

#include "host/host.h"

namespace tabrivo::host {

void show_startup_failure(std::string_view message) {
  if (!gtk_init_check(nullptr, nullptr)) return;  // no display: stderr is all there is
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE,
                                             "%s", "Tabrivo could not start");
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", std::string(message).c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), kStartupFailureTitle);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  // A request to stop (logout, kill) closes the dialog as its button does.
  struct Stop {
    GtkDialog* dialog;
    guint sources[2];
  } stop{GTK_DIALOG(dialog), {0, 0}};
  auto close = +[](gpointer p) -> gboolean {
    auto* s = static_cast<Stop*>(p);
    gtk_dialog_response(s->dialog, GTK_RESPONSE_CLOSE);
    return G_SOURCE_CONTINUE;
  };
  stop.sources[0] = g_unix_signal_add(SIGTERM, close, &stop);
  stop.sources[1] = g_unix_signal_add(SIGINT, close, &stop);
  gtk_dialog_run(GTK_DIALOG(dialog));
  for (guint source : stop.sources) g_source_remove(source);
  gtk_widget_destroy(dialog);
}

}  // namespace tabrivo::host
