#!/usr/bin/env python3
"""Makes the lower layer of a fresh Debian root for tests/apps/package.sh.

    package_root.py LOWER PACKAGE.deb EXTRA...

The root holds the files of the Essential packages, of EXTRA (what a desktop has beside the
package) and of everything the package's Depends and Pre-Depends need, followed as apt would on a
clean machine: each dependency is met by its first alternative, by name or by a package that
provides it. Only packages installed here can be followed, so a dependency that no installed
package meets fails the run. Nothing else of this machine is there: no build tree, no compilers,
none of the test programs' libraries, so a run time dependency the package does not declare shows
as a missing file. Files are hard links to this machine's (the caller mounts the folder read-only
under an overlay, so nothing written in the root reaches them); /etc is the machine's whole.
The dpkg database holds those packages alone, so installing the package checks its dependencies
against them.
"""

import os
import re
import shutil
import subprocess
import sys

ADMIN = "/var/lib/dpkg"


def paragraphs(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    for block in text.split("\n\n"):
        if block.strip():
            yield block


def fields(block):
    out, key = {}, None
    for line in block.split("\n"):
        if line[:1] in (" ", "\t") and key:
            out[key] += "\n" + line
        elif ":" in line:
            key, value = line.split(":", 1)
            out[key] = value.strip()
    return out


def groups(relation):
    """A Depends value as a list of alternatives' names, each group a list."""
    result = []
    for group in filter(None, (g.strip() for g in relation.split(","))):
        names = []
        for alternative in group.split("|"):
            name = re.sub(r"\(.*?\)|\[.*?\]|<.*?>", "", alternative).strip().split(":")[0]
            if name:
                names.append(name)
        result.append(names)
    return result


def main():
    lower, deb, extra = sys.argv[1], sys.argv[2], sys.argv[3:]
    installed, provides, blocks = {}, {}, {}
    for block in paragraphs(os.path.join(ADMIN, "status")):
        f = fields(block)
        if f.get("Status") != "install ok installed":
            continue
        name = f["Package"]
        installed[name] = f
        blocks.setdefault(name, []).append(block)
        for names in groups(f.get("Provides", "")):
            for provided in names:
                provides.setdefault(provided, name)

    def meet(names):
        for name in names:
            if name in installed:
                return name
            if name in provides:
                return provides[name]
        return None

    control = subprocess.run(["dpkg-deb", "-f", deb, "Depends", "Pre-Depends"], check=True,
                             capture_output=True, text=True).stdout
    wanted = groups(", ".join(fields(control).values()))
    wanted += [[n] for n, f in installed.items() if f.get("Essential") == "yes"]
    wanted += [[n] for n in extra]
    chosen, queue = set(), list(wanted)
    while queue:
        names = queue.pop()
        name = meet(names)
        if name is None:
            sys.exit("package_root: no installed package meets " + " | ".join(names))
        if name in chosen:
            continue
        chosen.add(name)
        f = installed[name]
        queue += groups(f.get("Depends", "")) + groups(f.get("Pre-Depends", ""))

    os.makedirs(lower)
    # The merged /usr of Debian 12: /bin, /lib... are links into /usr.
    for top in os.listdir("/"):
        if os.path.islink("/" + top) and os.readlink("/" + top).startswith("usr/"):
            os.makedirs(os.path.join(lower, os.readlink("/" + top)), exist_ok=True)
            os.symlink(os.readlink("/" + top), os.path.join(lower, top))

    def place(src, dst):
        if os.path.islink(src):
            os.symlink(os.readlink(src), dst)
        else:
            try:
                os.link(src, dst)
            except OSError:
                shutil.copy2(src, dst)

    def info_files(name):
        arch = installed[name].get("Architecture", "all")
        for stem in (name, name + ":" + arch):
            for entry in infos.get(stem, []):
                yield entry

    infos = {}
    for entry in os.listdir(os.path.join(ADMIN, "info")):
        infos.setdefault(entry.rsplit(".", 1)[0], []).append(entry)

    count = 0
    for name in sorted(chosen):
        for entry in info_files(name):
            if entry.endswith(".list"):
                with open(os.path.join(ADMIN, "info", entry), encoding="utf-8", errors="replace") as f:
                    paths = [p.rstrip("\n") for p in f if p.strip() not in ("", "/.")]
                for path in paths:
                    if path.startswith(("/etc/", "/var/lib/dpkg/")) or path in ("/etc", "/var/lib/dpkg"):
                        continue
                    if not os.path.lexists(path):
                        continue
                    dst = lower + path
                    if os.path.isdir(path) and not os.path.islink(path):
                        os.makedirs(dst, exist_ok=True)
                        continue
                    os.makedirs(os.path.dirname(dst), exist_ok=True)
                    if not os.path.lexists(dst):
                        place(path, dst)
                        count += 1
    # The generic names of alternatives (/usr/bin/which...) belong to no package: update-alternatives
    # made them, and the links in /etc/alternatives they lead through come with /etc.
    folder = os.path.join(ADMIN, "alternatives")
    for name in os.listdir(folder) if os.path.isdir(folder) else []:
        with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
            lines = f.read().split("\n")
        links, at = [lines[1]] if len(lines) > 1 else [], 2
        while at + 1 < len(lines) and lines[at]:
            links.append(lines[at + 1])
            at += 2
        for link in links:
            if link.startswith("/") and not link.startswith("/etc/") and os.path.islink(link) \
                    and not os.path.lexists(lower + link):
                os.makedirs(os.path.dirname(lower + link), exist_ok=True)
                os.symlink(os.readlink(link), lower + link)
    shutil.copytree("/etc", os.path.join(lower, "etc"), symlinks=True, copy_function=place,
                    dirs_exist_ok=True)

    admin = lower + ADMIN
    os.makedirs(os.path.join(admin, "info"))
    os.makedirs(os.path.join(admin, "updates"))
    os.makedirs(os.path.join(admin, "triggers"))
    for name in chosen:
        for entry in info_files(name):
            place(os.path.join(ADMIN, "info", entry), os.path.join(admin, "info", entry))
    with open(os.path.join(admin, "status"), "w", encoding="utf-8") as f:
        for name in sorted(chosen):
            for block in blocks[name]:
                f.write(block.rstrip("\n") + "\n\n")
    open(os.path.join(admin, "available"), "w").close()
    # File triggers of the packages that are there (update-desktop-database, update-mime-database).
    with open(os.path.join(ADMIN, "triggers", "File"), encoding="utf-8") as src, \
            open(os.path.join(admin, "triggers", "File"), "w", encoding="utf-8") as dst:
        for line in src:
            parts = line.split()
            if len(parts) == 2 and parts[1].split("/")[0].split(":")[0] in chosen:
                dst.write(line)
    open(os.path.join(admin, "triggers", "Unincorp"), "w").close()
    for entry in ("diversions", "statoverride"):
        if os.path.exists(os.path.join(ADMIN, entry)):
            open(os.path.join(admin, entry), "w").close()
    if os.path.isdir(os.path.join(ADMIN, "alternatives")):
        shutil.copytree(os.path.join(ADMIN, "alternatives"), os.path.join(admin, "alternatives"))

    for folder in ("dev", "proc", "sys", "run", "root", "home", "var/tmp", "var/cache", "var/log"):
        os.makedirs(os.path.join(lower, folder), exist_ok=True)
    os.makedirs(os.path.join(lower, "tmp"), exist_ok=True)
    os.chmod(os.path.join(lower, "tmp"), 0o1777)
    print(f"package_root: {len(chosen)} packages, {count} files")


if __name__ == "__main__":
    main()
