# Seeds the sandbox Redmine with realistic data. Run once per fresh database by
# scripts/redmine-sandbox through `rails runner -`. The random generator has a
# fixed seed so every seeding gives the same records in the same order (and so
# the same ids); only dates move with the day of seeding.
#
# Prints "SANDBOX NAME=VALUE" lines that the sandbox script keeps in its env file.

require 'securerandom'
require 'zlib'

ActionMailer::Base.perform_deliveries = false
RNG = Random.new(20240501)
TODAY = Date.today
PORT = ENV.fetch('TABRIVO_REDMINE_PORT', '3100')

def pick(list)
  list[RNG.rand(list.size)]
end

def out(name, value)
  puts "SANDBOX #{name}=#{value}"
end

# ---- Settings --------------------------------------------------------------
Setting.rest_api_enabled = '1'
Setting.login_required = '1'
Setting.notified_events = []
Setting.host_name = "127.0.0.1:#{PORT}"
Setting.protocol = 'http'
Setting.default_language = 'en'
Setting.self_registration = '0'

# ---- Users -----------------------------------------------------------------
admin = User.find_by!(login: 'admin')
admin.must_change_passwd = false
admin.language = 'en'
admin.save!

def make_user(login, first, last, mail)
  u = User.new(firstname: first, lastname: last, mail: mail, language: 'en')
  u.login = login
  # Nobody needs these passwords: the sandbox is driven by API keys.
  u.password = u.password_confirmation = SecureRandom.hex(20)
  u.save!
  u
end

ana = make_user('ana', 'Ana', 'García', 'ana@example.net')
lucas = make_user('lucas', 'Lucas', 'Martín', 'lucas@example.net')
emma = make_user('emma', 'Emma', 'Brown', 'emma@example.net')
noah = make_user('noah', 'Noah', 'Schmidt', 'noah@example.net')
outsider = make_user('olga', 'Olga', 'Outsider', 'olga@example.net')
team = [admin, ana, lucas, emma, noah]

# ---- Reference data kept from Redmine's defaults ---------------------------
trackers = Tracker.sorted.to_a
statuses = IssueStatus.sorted.to_a
open_statuses = statuses.reject(&:is_closed?)
priorities = IssuePriority.active.sorted.to_a
manager = Role.find_by!(name: 'Manager')
developer = Role.find_by!(name: 'Developer')
design = TimeEntryActivity.find_by!(name: 'Design')
development = TimeEntryActivity.find_by!(name: 'Development')
raise 'expected Redmine default data' if trackers.size < 3 || statuses.size < 6 || priorities.size < 5

# ---- Projects, members, categories -----------------------------------------
demo = Project.create!(name: 'Demo', identifier: 'demo', is_public: false,
                       description: "Proyecto de demostración / demo project for the Tabrivo sandbox.")
website = Project.create!(name: 'Website', identifier: 'website', is_public: false,
                          description: 'Public company website.')
website_api = Project.create!(name: 'Website API', identifier: 'website-api', is_public: false,
                              description: 'REST API behind the website.', inherit_members: false)
website_api.set_parent!(website)

def add_member(project, user, roles)
  m = Member.new(project: project, user: user)
  m.role_ids = roles.map(&:id)
  m.save!
end

[demo, website, website_api].each do |p|
  add_member(p, admin, [manager])
  add_member(p, ana, [developer])
  add_member(p, lucas, [developer])
  add_member(p, emma, [manager, developer])
  add_member(p, noah, [developer])
end

def categories(project, names, assignees)
  names.each_with_index.map do |n, i|
    IssueCategory.create!(project: project, name: n, assigned_to: assignees[i % assignees.size])
  end
end
demo_categories = categories(demo, ['Backend', 'Frontend', 'Documentación', 'Infraestructura'], [lucas, ana, emma, nil])
website_categories = categories(website, ['Content', 'Design'], [emma, ana])
api_categories = categories(website_api, ['Endpoints', 'Authentication'], [lucas, noah])

# ---- Texts -----------------------------------------------------------------
EN_ACTIONS = [
  'Fix crash when opening', 'Improve loading time of', 'Add a filter to', 'Refactor',
  'Write tests for', 'Review the layout of', 'Support keyboard navigation in', 'Localize',
  'Remove dead code from', 'Add dark mode to', 'Log errors raised by', 'Cache the results of'
].freeze
EN_OBJECTS = [
  'the issue board', 'the time report', 'the login form', 'the CSV export', 'the calendar view',
  'the settings dialog', 'the search box', 'the project list', 'the notification center',
  'the attachment preview', 'the sync worker', 'the REST client'
].freeze
ES_ACTIONS = [
  'Corregir el error al abrir', 'Mejorar el rendimiento de', 'Añadir un filtro a', 'Revisar la traducción de',
  'Documentar', 'Simplificar', 'Validar los datos de', 'Migrar', 'Actualizar el diseño de'
].freeze
ES_OBJECTS = [
  'el tablero de peticiones', 'el informe de horas', 'la página de inicio de sesión', 'la exportación a CSV',
  'la vista de calendario', 'el menú de configuración', 'la búsqueda rápida', 'las notificaciones por correo',
  'el módulo de facturación', 'la sincronización en segundo plano'
].freeze
EN_BODIES = [
  "Steps to reproduce:\n1. Open the project.\n2. Switch to the view.\n3. Wait a few seconds.\n\nExpected: the view loads.\nActual: nothing happens.",
  "Users asked for this during the last review. It should behave like the rest of the app and remember the last choice.",
  "The current code is hard to follow and has no tests. Split it into smaller functions and cover the edge cases.",
  "Seen on Debian 12 with a slow network. The log shows a timeout after 15 seconds.",
  "Acceptance criteria:\n* works with the keyboard only\n* keeps the selection after a refresh\n* no visible flicker"
].freeze
ES_BODIES = [
  "Pasos para reproducir:\n1. Abrir el proyecto.\n2. Cambiar de vista.\n3. Esperar unos segundos.\n\nResultado esperado: la vista se carga.\nResultado actual: aparece un error.",
  "Lo pidió el cliente en la reunión del miércoles. Debería funcionar también en pantallas pequeñas.",
  "El código actual es difícil de mantener. Conviene dividirlo en funciones más pequeñas y añadir pruebas.",
  "Ocurre sólo con caracteres acentuados (á, é, í, ó, ú, ñ) en el título.",
  "Criterios de aceptación:\n* se puede usar sólo con el teclado\n* conserva la selección tras recargar\n* sin parpadeos"
].freeze
NOTES = [
  'I can reproduce it on the latest build.',
  'Fixed in the branch, please review.',
  'Needs more information: which version are you using?',
  'Lo reviso mañana por la mañana.',
  'Confirmado: también ocurre en la versión anterior.',
  'Merged. Closing once QA confirms.',
  'He añadido una captura con el error.',
  'Moved to the next iteration, no time left this week.'
].freeze

def text_pair
  if RNG.rand < 0.5
    ["#{pick(EN_ACTIONS)} #{pick(EN_OBJECTS)}", pick(EN_BODIES)]
  else
    ["#{pick(ES_ACTIONS)} #{pick(ES_OBJECTS)}", pick(ES_BODIES)]
  end
end

# ---- Issues ----------------------------------------------------------------
# Mostly open, as on a living tracker: Redmine lists open issues by default.
STATUS_WEIGHTS = { 'New' => 30, 'In Progress' => 25, 'Resolved' => 10, 'Feedback' => 15,
                   'Closed' => 12, 'Rejected' => 8 }.freeze

def weighted_status(closed_only)
  pool = STATUSES.select { |s| !closed_only || s.is_closed? }
  weights = pool.map { |s| STATUS_WEIGHTS.fetch(s.name, 5) }
  r = RNG.rand(weights.sum)
  pool.each_with_index do |s, k|
    return s if r < weights[k]
    r -= weights[k]
  end
end

# Every status, priority and tracker appears; a closed parent only has closed
# descendants (Redmine refuses an open issue under a closed parent).
@created = []
def make_issue(project, categories, members, parent: nil, status: nil, subject: nil, description: nil,
               created_days_ago: nil)
  s, d = text_pair
  i = @created.size
  st = status || weighted_status(parent && parent.closed?)
  due = RNG.rand < 0.7 ? TODAY + RNG.rand(-45..60) : nil
  start = due ? due - RNG.rand(0..20) : (RNG.rand < 0.5 ? TODAY - RNG.rand(0..30) : nil)
  issue = Issue.new(
    project: project,
    tracker: TRACKERS[(i + RNG.rand(2)) % TRACKERS.size],
    status: st,
    priority: PRIORITIES[(i * 3 + RNG.rand(5)) % PRIORITIES.size],
    author: pick(members),
    assigned_to: RNG.rand < 0.8 ? pick(members) : nil,
    category: RNG.rand < 0.7 ? pick(categories) : nil,
    subject: subject || s,
    description: description || (RNG.rand < 0.9 ? d : ''),
    start_date: start,
    due_date: due,
    done_ratio: st.is_closed? ? 100 : pick([0, 0, 10, 30, 50, 70, 90]),
    estimated_hours: RNG.rand < 0.6 ? pick([0.5, 1, 2, 3.5, 4, 6, 8, 12, 16]) : nil
  )
  issue.parent_issue_id = parent.id if parent
  issue.created_on = Time.now - (created_days_ago || RNG.rand(1..120)).days - RNG.rand(0..86_399).seconds
  issue.save!
  @created << issue
  issue
end

TRACKERS = trackers
STATUSES = statuses
PRIORITIES = priorities

ActiveRecord::Base.transaction do
  # Standalone issues with 8 trees among them, so that every page of the list
  # holds some subtasks: a parent, 3 children, 2 grandchildren under the first child.
  tree_parents = []
  while @created.size < 300
    if tree_parents.size < 8 && @created.size >= tree_parents.size * 36
      t = tree_parents.size
      parent = make_issue(demo, demo_categories, team,
                          status: t.even? ? open_statuses[t / 2 % open_statuses.size] : nil)
      tree_parents << parent
      3.times do |c|
        child = make_issue(demo, demo_categories, team, parent: parent)
        next unless c.zero?
        2.times { make_issue(demo, demo_categories, team, parent: child) }
      end
    else
      make_issue(demo, demo_categories, team)
    end
  end
  demo_count = @created.size

  # One issue with two attachments, easy to find by subject.
  shot = make_issue(demo, demo_categories, team, status: open_statuses.first,
                    subject: 'Captura del error en el tablero (adjuntos)',
                    description: "The board shows an empty column after a refresh.\nAdjunto una captura y el registro del servidor.")
  demo_count += 1

  png = begin
    w = h = 16
    rows = (0...h).map { |y| "\x00".b + (0...w).map { |x| [x * 16, y * 16, 160].pack('C3') }.join }.join
    chunk = ->(type, data) { [data.bytesize].pack('N') + type + data + [Zlib.crc32(type + data)].pack('N') }
    "\x89PNG\r\n\x1a\n".b + chunk.call('IHDR', [w, h, 8, 2, 0, 0, 0].pack('N2C5')) +
      chunk.call('IDAT', Zlib::Deflate.deflate(rows)) + chunk.call('IEND', '')
  end
  log = "2024-05-01 10:00:01 INFO  board: loading 240 issues\n" \
        "2024-05-01 10:00:02 ERROR board: column \"En curso\" has no issues after refresh\n"
  [['screenshot.png', 'image/png', png, 'Captura de pantalla'],
   ['server-log.txt', 'text/plain', log, 'Server log']].each do |name, type, data, desc|
    a = Attachment.new(container: shot, author: ana, filename: name, content_type: type, description: desc)
    a.file = data
    a.save!
  end

  # Notes on several issues (journals).
  journal_issues = (0...demo_count).step(9).map { |k| @created[k] } + [shot]
  journal_issues.each do |issue|
    at = issue.created_on
    (1 + RNG.rand(3)).times do
      # A fresh copy each time: an issue keeps its journal until it is loaded again.
      copy = Issue.find(issue.id)
      at = [at + RNG.rand(1..10).days + RNG.rand(0..36_000).seconds, Time.now].min
      copy.init_journal(pick(team), pick(NOTES)).created_on = at
      copy.save!
    end
  end
  journal_issue = journal_issues.first

  # Watchers on a few issues.
  @created.first(30).each_with_index do |issue, k|
    next unless k % 3 == 0
    watcher = team[k % team.size]
    issue.add_watcher(watcher) unless issue.watched_by?(watcher)
  end

  # The second project and its subproject.
  website_issues = Array.new(6) { make_issue(website, website_categories, team) }
  api_issues = Array.new(5) { make_issue(website_api, api_categories, team) }

  # Time entries: every weekday of the current (Monday-based) week, and several
  # days of the previous month, with both activities.
  monday = TODAY - (TODAY.cwday - 1)
  week_days = (0..4).map { |k| monday + k }
  prev_month = TODAY.prev_month.beginning_of_month
  month_days = [1, 3, 6, 9, 14, 17, 21, 24].map { |d| prev_month + (d - 1) }
  entries = 0
  log_time = lambda do |user, day, issue, project|
    TimeEntry.create!(project: project, issue: issue, user: user, author: user, spent_on: day,
                      hours: pick([0.5, 0.75, 1, 1.5, 2, 2.5, 3]),
                      activity: RNG.rand < 0.5 ? design : development,
                      comments: pick(['Code review', 'Daily planning', 'Implementación del filtro',
                                      'Pruebas de integración', 'UI mock-ups', 'Bug hunting', 'Diseño de la API']))
    entries += 1
  end
  demo_pool = @created.first(demo_count)
  (week_days + month_days).each do |day|
    [ana, lucas, emma, admin].each do |user|
      (1 + RNG.rand(2)).times { log_time.call(user, day, pick(demo_pool), demo) }
    end
    log_time.call(noah, day, pick(api_issues), website_api) if RNG.rand < 0.5
  end
  # Both activities for the key user in the current week, whatever the generator picked.
  TimeEntry.create!(project: website, issue: nil, user: ana, author: ana, spent_on: monday, hours: 1,
                    activity: design, comments: 'Revisión del diseño (sin petición)')
  TimeEntry.create!(project: demo, issue: shot, user: ana, author: ana, spent_on: monday, hours: 2,
                    activity: development, comments: 'Reproducing the empty column')
  entries += 2

  # The generator must have covered everything; fail loudly if a change breaks it.
  demo_issues = Issue.where(project: demo)
  missing = []
  missing << 'status' if demo_issues.distinct.count(:status_id) < statuses.size
  missing << 'priority' if demo_issues.distinct.count(:priority_id) < priorities.size
  missing << 'tracker' if demo_issues.distinct.count(:tracker_id) < trackers.size
  raise "seed does not cover every #{missing.join(', ')}" unless missing.empty?

  out 'TABRIVO_REDMINE_ADMIN_KEY', admin.api_key
  out 'TABRIVO_REDMINE_USER_KEY', ana.api_key
  out 'TABRIVO_REDMINE_OUTSIDER_KEY', outsider.api_key
  out 'TABRIVO_REDMINE_ADMIN_ID', admin.id
  out 'TABRIVO_REDMINE_USER_ID', ana.id
  out 'TABRIVO_REDMINE_USER_LOGIN', ana.login
  out 'TABRIVO_REDMINE_OUTSIDER_ID', outsider.id
  out 'TABRIVO_REDMINE_DEMO_ID', demo.id
  out 'TABRIVO_REDMINE_WEBSITE_ID', website.id
  out 'TABRIVO_REDMINE_WEBSITE_API_ID', website_api.id
  out 'TABRIVO_REDMINE_DEMO_ISSUE_COUNT', demo_count
  out 'TABRIVO_REDMINE_PARENT_ISSUE_ID', tree_parents.first.id
  out 'TABRIVO_REDMINE_ATTACHMENT_ISSUE_ID', shot.id
  out 'TABRIVO_REDMINE_JOURNAL_ISSUE_ID', journal_issue.id
  out 'TABRIVO_REDMINE_SEED_DATE', TODAY.iso8601
  $stderr.puts "seeded: #{Issue.count} issues (#{demo_count} in demo), #{Journal.count} journals, " \
               "#{Attachment.count} attachments, #{entries} time entries, #{User.where(type: 'User').count} users"
end
