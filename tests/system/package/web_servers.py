# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Beside nginx and Apache: the trigger hands port 80 over, their configuration passes with the
package's snippets, and both pass the program's request to the service (drivers/web_servers.py)."""

import shutil

from gwtest.report import Failed

from session import Stop


def check(run):
    def web(*args, log):
        return run.relay(["chroot", run.root, "python3",
                          "/root/drivers/web_servers.py", *args], log)
    if web("links", "port-80", log="web-links.log"):
        raise Stop("the sockets after installing the service")
    # Each web server's postinst cannot start it while the port-80 socket would hold port
    # 80; the package's trigger, deferred by apt, runs after it and leaves port 80 to it.
    for server in ("nginx-light", "apache2"):
        def installs(server=server):
            if not run.apt_install_isolated(f"apt-install-{server}.log", server):
                raise Failed(run.tail(f"apt-install-{server}.log"))
            return server
        run.must(installs, name=f"apt_get_install_{server.replace('-', '_')}")
        shutil.copy(run.log(f"apt-install-{server}.log"), f"{run.root}/root/apt-install.log")
        if web("triggered", "/root/apt-install.log", server.removesuffix("-light"),
               log=f"web-triggered-{server}.log") or web("links", "backend",
                                                         log=f"web-links-{server}.log"):
            raise Stop(f"after installing {server}")
        if server == "nginx-light":
            # As on a machine that had the service on port 80 when Apache comes.
            run.in_root("systemctl", "disable", "--quiet",
                        "gradwandler-wetterdienst-backend.socket", log="systemctl.log")
            run.in_root("systemctl", "enable", "--quiet", "gradwandler-wetterdienst.socket",
                        log="systemctl.log")
    web("time-trigger", "/usr/sbin/apache2", "5", log="web-time-trigger.log")
    if web("configure", log="web-configure.log"):
        raise Stop("the web servers' configuration with the package's snippets")
    run.say("nginx and Apache in front of the service, in a network namespace of their own")
    run.in_namespaces(["python3", "/root/drivers/web_servers.py", "proxies",
                       "12.5"], "web-servers.log")
