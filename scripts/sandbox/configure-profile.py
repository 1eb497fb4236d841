#!/usr/bin/env python3
"""Points a fresh store at the sandbox Redmine through the app's own commands.

Run with the profile's XDG folders already in the environment, and the sandbox's
env file loaded (TABRIVO_REDMINE_URL, TABRIVO_REDMINE_ADMIN_KEY,
TABRIVO_REDMINE_DEMO_ID). Starts the loopback command server on that profile,
saves the server and the admin key, opens the project Demo, and makes one board
column per issue status of the sandbox, in the server's order.

    configure-profile.py BUILD_DIR
"""
import json
import os
import subprocess
import sys
import urllib.request

build = sys.argv[1]
url = os.environ["TABRIVO_REDMINE_URL"]
key = os.environ["TABRIVO_REDMINE_ADMIN_KEY"]
demo = int(os.environ["TABRIVO_REDMINE_DEMO_ID"])


def rest(path):
    request = urllib.request.Request(url + path, headers={"X-Redmine-API-Key": key})
    with urllib.request.urlopen(request, timeout=15) as reply:
        return json.load(reply)


server = subprocess.Popen([os.path.join(build, "tests", "tabrivo_test_server")], stdout=subprocess.PIPE, text=True)
try:
    port = int(server.stdout.readline())

    def invoke(cmd, args):
        body = json.dumps({"cmd": cmd, "args": args}).encode()
        request = urllib.request.Request(f"http://127.0.0.1:{port}/invoke", data=body, method="POST")
        with urllib.request.urlopen(request, timeout=30) as reply:
            answer = json.load(reply)
        if "err" in answer:
            sys.exit(f"configure-profile: {cmd} failed: {answer['err']}")
        return answer["ok"]

    invoke("save_config_velk", {"data": {"url": url, "api_key": key}})
    # Per-account settings need the account that the first save creates.
    invoke("save_config_velk", {"data": {"last_project_id": demo}})
    statuses = rest("/issue_statuses.json")["issue_statuses"]
    columns = [{"id": f"col_{s['id']}", "title": s["name"], "status_id": s["id"]} for s in statuses]
    invoke("save_columns_velk", {"columns": columns})
    print(f"configure-profile: {url}, project {demo}, columns: " + ", ".join(c["title"] for c in columns))
finally:
    server.terminate()
    server.wait(timeout=10)
