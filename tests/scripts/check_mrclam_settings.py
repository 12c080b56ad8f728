"""data/mrclam.txt is what scripts/derive-mrclam-settings.py derives from the shared MRCLAM
dataset 6: $ORDAVEX_MRCLAM_DATA (its folder or its archive), else mrclam6.tar.xz in the shared/data
folder beside the source tree (or beside the folder that holds it, for a git worktree). Exits 77
(skipped) with a message when the dataset is not there, 1 with the difference when the file is
not what the procedure gives."""
import difflib
import os
import subprocess
import sys
import tarfile
import tempfile

SOURCE = os.environ.get("ORDAVEX_SOURCE_DIR",
                        os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
SKIPPED = 77


def shared_dataset():
    given = os.environ.get("ORDAVEX_MRCLAM_DATA")
    if given:
        return given
    for up in ("..", os.path.join("..", "..")):
        archive = os.path.join(SOURCE, up, "shared", "data", "mrclam6.tar.xz")
        if os.path.exists(archive):
            return archive
    return None


def dataset_folder(given, into):
    if os.path.isdir(given):
        return given
    # The archive's members stay inside `into` where this Python can be told so.
    safe = {"filter": "data"} if hasattr(tarfile, "data_filter") else {}
    with tarfile.open(given) as archive:
        archive.extractall(into, **safe)
    for folder, _, files in os.walk(into):
        if "Barcodes.dat" in files:
            return folder
    sys.exit("no Barcodes.dat in %s" % given)


def main():
    given = shared_dataset()
    if given is None:
        print("skipped: no MRCLAM dataset 6 (set ORDAVEX_MRCLAM_DATA to its folder or to "
              "mrclam6.tar.xz, or put the archive in ../shared/data beside the source tree)")
        return SKIPPED
    with tempfile.TemporaryDirectory() as scratch:
        folder = dataset_folder(given, scratch)
        if os.path.basename(os.path.normpath(folder)) != "MRCLAM_Dataset6":
            # The file names the folder it was derived from: derive from a folder of that name.
            named = os.path.join(scratch, "named", "MRCLAM_Dataset6")
            os.makedirs(os.path.dirname(named))
            os.symlink(os.path.abspath(folder), named)
            folder = named
        derived = subprocess.run(
            [sys.executable, os.path.join(SOURCE, "scripts", "derive-mrclam-settings.py"), folder,
             "--output", "-"], capture_output=True, text=True)
    if derived.returncode != 0:
        print(derived.stderr)
        return 1
    with open(os.path.join(SOURCE, "data", "mrclam.txt")) as f:
        shipped = f.read()
    if derived.stdout != shipped:
        sys.stdout.writelines(difflib.unified_diff(
            shipped.splitlines(True), derived.stdout.splitlines(True), "data/mrclam.txt",
            "derived"))
        return 1
    print("data/mrclam.txt is what the procedure derives from %s" % given)
    return 0


if __name__ == "__main__":
    sys.exit(main())
