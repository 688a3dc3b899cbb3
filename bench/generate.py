"""The synthetic installation and the peers' packages: the zlsetup.inf of N
files, an NSIS script and a WiX source that remove the same."""

from settings import CONTROLS, INSTALL_DIR, NS, PRODUCT_KEY, ROOT
import os
import shutil
import uuid


def component_folder(i):
    return "d%03d\\e%d" % (i // 50, (i // 5) % 10)


def components(n_files):
    """K = N/4 components of four files each; the first M carry a control."""
    out = []
    for i in range(n_files // 4):
        files = ["f%06d.dat" % (4 * i + t) for t in range(4)]
        control = None
        if i < CONTROLS:
            files[0] = "c%05d.ocx" % i
            control = component_folder(i) + "\\" + files[0]
        out.append({"i": i, "folder": component_folder(i), "files": files, "control": control})
    return out


def control_clsid(file_name):
    # FNV-1a of the lower-case file name, as the sample control computes it.
    h = 1469598103934665603
    for c in file_name.lower().encode("ascii"):
        h ^= c
        h = (h * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    return "{5A1E0C7A-2E1F-4D0B-%04X-%012X}" % (h >> 48, h & 0xFFFFFFFFFFFF)


def write_inf(path, comps):
    lines = ['[Version]', 'Signature = "$Windows NT$"', '', '[Setup]',
             'ProductKey = "\\Software\\%Maker%\\%Product%"', '', '[Groups]']
    groups = [comps[g:g + 100] for g in range(0, len(comps), 100)]
    lines += ["Group = G%03d" % g for g in range(len(groups))]
    for g, members in enumerate(groups):
        lines += ["", "[G%03d]" % g] + ["Component = C%05d" % c["i"] for c in members]
    for c in comps:
        lines += ["", "[C%05d]" % c["i"], 'Key = "\\Components\\C%05d"' % c["i"],
                  'Name = "Component %05d"' % c["i"], 'Description = "Bench component %d"' % c["i"]]
        if c["control"]:
            lines.append('Control = "%s"' % c["control"])
        lines += ['File = "%s", "%s"' % (c["folder"], f) for f in c["files"]]
    lines += ["", "[Strings]", 'Maker = "Korvath"', 'Product = "Zelvane 1.0"', ""]
    with open(path, "w", newline="\r\n") as f:
        f.write("\n".join(lines))


def all_dirs(comps):
    """Folders below the installation directory, deepest first."""
    dirs = set()
    for c in comps:
        parts = c["folder"].split("\\")
        for d in range(1, len(parts) + 1):
            dirs.add("\\".join(parts[:d]))
    return sorted(dirs, key=lambda d: (-d.count("\\"), d))


def write_nsis(path, comps, regsvr32, out_exe, uninst_exe):
    lines = ['Unicode true', 'Name "Zelvane 1.0"', 'OutFile "%s"' % out_exe, 'SetCompress off',
             'RequestExecutionLevel admin', 'SilentInstall silent', 'SilentUnInstall silent',
             'InstallDir "%s"' % INSTALL_DIR, '', 'Section',
             '  WriteUninstaller "%s"' % uninst_exe, 'SectionEnd', '', 'Section "Uninstall"']
    # The same tool per control as the uninstaller and the floor use.
    for c in comps:
        if c["control"]:
            lines.append("  ExecWait '\"%s\" /u /s \"$INSTDIR\\%s\"'" % (regsvr32, c["control"]))
    for c in comps:
        lines += ['  Delete "$INSTDIR\\%s\\%s"' % (c["folder"], f) for f in c["files"]]
    lines += ['  RMDir "$INSTDIR\\%s"' % d for d in all_dirs(comps)]
    lines += ['  RMDir "$INSTDIR"', '  DeleteRegKey HKLM "%s"' % PRODUCT_KEY, 'SectionEnd', '']
    with open(path, "w") as f:
        f.write("\n".join(lines))


def sample_text(name):
    return ("Zelvane sample file %s\r\n" % name).encode("ascii")


def write_wxs(path, comps, stage, control_dll, n):
    """The same files and keys as a Windows Installer package. The controls'
    registration is written as registry rows, as packages do (no SelfReg)."""
    product = str(uuid.uuid5(NS, "product-%d" % n)).upper()
    upgrade = str(uuid.uuid5(NS, "upgrade")).upper()
    os.makedirs(stage, exist_ok=True)
    x = ['<?xml version="1.0" encoding="utf-8"?>',
         '<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">',
         '<Product Id="{%s}" Name="Zelvane 1.0" Language="1033" Version="1.0.0" Manufacturer="Korvath" '
         'UpgradeCode="{%s}">' % (product, upgrade),
         '<Package InstallerVersion="200" Compressed="yes" InstallScope="perMachine" />',
         '<Media Id="1" Cabinet="bench.cab" EmbedCab="yes" />',
         '<Directory Id="TARGETDIR" Name="SourceDir">',
         # Laid out so that C:\zlvbench\inst is where the package puts it by itself:
         # Wine's msiexec /x resolves the folders anew and ignores INSTALLDIR given to /i.
         '<Directory Id="ZLVBENCH" Name="zlvbench">',
         '<Directory Id="INSTALLDIR" Name="inst">']
    refs = []

    def comp_xml(c):
        cid = "C%05d" % c["i"]
        refs.append(cid)
        out = ['<Component Id="%s" Guid="{%s}">' % (cid, str(uuid.uuid5(NS, "comp-%d-%d" % (n, c["i"]))).upper())]
        src_dir = os.path.join(stage, *c["folder"].split("\\"))
        os.makedirs(src_dir, exist_ok=True)
        for k, f in enumerate(c["files"]):
            src = os.path.join(src_dir, f)
            if f.endswith(".ocx"):
                shutil.copyfile(control_dll, src)
            else:
                with open(src, "wb") as h:
                    h.write(sample_text(f))
            fid = "F%s_%d" % (cid, k)
            rel = os.path.relpath(src, os.path.dirname(path)).replace(os.sep, "/")
            out.append('<File Id="%s" Name="%s" Source="%s"%s />' % (fid, f, rel, ' KeyPath="yes"' if k == 0 else ""))
            if f.endswith(".ocx"):
                clsid = control_clsid(f)
                out.append('<RegistryValue Root="HKCR" Key="CLSID\\%s\\InprocServer32" Value="[#%s]" Type="string" />'
                           % (clsid, fid))
                out.append('<RegistryValue Root="HKCR" Key="CLSID\\%s\\InprocServer32" Name="ThreadingModel" '
                           'Value="Apartment" Type="string" />' % clsid)
        # wixl has no bare keys: each component key holds one value.
        out.append('<RegistryValue Root="HKLM" Key="%s\\Components\\%s" Name="Component" Value="%s" Type="string" />'
                   % (PRODUCT_KEY, cid, cid))
        out.append('</Component>')
        return out

    # Folders nest as the component folders say: d###\e#.
    by_top = {}
    for c in comps:
        top, leaf = c["folder"].split("\\")
        by_top.setdefault(top, {}).setdefault(leaf, []).append(c)
    for top in sorted(by_top):
        x.append('<Directory Id="D_%s" Name="%s">' % (top, top))
        for leaf in sorted(by_top[top]):
            x.append('<Directory Id="D_%s_%s" Name="%s">' % (top, leaf, leaf))
            for c in by_top[top][leaf]:
                x += comp_xml(c)
            x.append('</Directory>')
        x.append('</Directory>')
    x += ['<Component Id="Installation" Guid="{%s}">' % str(uuid.uuid5(NS, "inst-%d" % n)).upper(),
          '<RegistryValue Root="HKLM" Key="%s\\Installation" Name="ZLV Path" Value="%s" Type="string" KeyPath="yes" />'
          % (PRODUCT_KEY, INSTALL_DIR),
          '</Component>']
    refs.append("Installation")
    x += ['</Directory>', '</Directory>', '</Directory>', '<Feature Id="Complete" Level="1">']
    x += ['<ComponentRef Id="%s" />' % r for r in refs]
    x += ['</Feature>', '</Product>', '</Wix>', '']
    with open(path, "w") as f:
        f.write("\n".join(x))
    return "{%s}" % product
