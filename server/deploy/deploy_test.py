# The service unit and the container file against the build: what cmake --install puts in a prefix,
# the keys and defaults that pelmora-server prints, and the shared libraries the installed program needs.
import os
import re
import shlex
import shutil
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
UNIT = os.path.join(HERE, "pelmora-server.service")
CONTAINER_FILE = os.path.join(HERE, "Containerfile")
# Packages of every Debian 12 image (the C and C++ runtimes that apt itself needs).
BASE_IMAGE_PACKAGES = {"libc6", "libgcc-s1", "libstdc++6"}


def installed_prefix(test):
    """Installs the server component of the build into a temporary prefix and returns it."""
    prefix = tempfile.mkdtemp(prefix="pelmora-install-")
    test.addCleanup(shutil.rmtree, prefix, True)
    subprocess.run(["cmake", "--install", os.environ["PELMORA_BUILD_DIR"], "--component", "server",
                    "--prefix", prefix], check=True, capture_output=True, text=True)
    return prefix


def installed_files(prefix):
    found = set()
    for folder, _, names in os.walk(prefix):
        for name in names:
            found.add(os.path.relpath(os.path.join(folder, name), prefix))
    return found


def server_defaults():
    """The configuration pelmora-server runs with when no file and no override is given, by section."""
    env = {k: v for k, v in os.environ.items() if not k.startswith("PELMORA_")}
    env["PELMORA_CONFIG"] = ""
    text = subprocess.run([os.environ["PELMORA_SERVER"], "--print-config"], env=env, check=True,
                          capture_output=True, text=True).stdout
    config, section = {}, None
    for line in text.splitlines():
        if line.startswith("[") and line.endswith("]"):
            section = line[1:-1]
            config[section] = {}
        elif " = " in line or line.endswith(" ="):
            key, _, value = line.partition(" =")
            config[section][key] = value.strip()
    return config


def unit_entries(text):
    """The unit file as (section, key, value) triples, in order."""
    entries, section = [], None
    for raw in text.splitlines():
        line = raw.strip()
        if not line or line.startswith("#") or line.startswith(";"):
            continue
        if line.startswith("["):
            section = line.strip("[]")
            continue
        key, _, value = line.partition("=")
        entries.append((section, key.strip(), value.strip()))
    return entries


def container_instructions(text):
    """The container file as (INSTRUCTION, arguments) pairs, continuation lines joined."""
    instructions, pending = [], ""
    for raw in text.splitlines():
        line = raw.rstrip()
        if not pending and (not line.strip() or line.lstrip().startswith("#")):
            continue
        if line.endswith("\\"):
            pending += line[:-1] + " "
            continue
        line = pending + line
        pending = ""
        word, _, rest = line.strip().partition(" ")
        instructions.append((word.upper(), rest.strip()))
    return instructions


def exec_form(arguments):
    """The words of a JSON-array (exec) form, or of a shell form split as the shell would."""
    arguments = arguments.strip()
    if arguments.startswith("["):
        return re.findall(r'"((?:[^"\\]|\\.)*)"', arguments)
    return shlex.split(arguments)


class ServiceUnitTest(unittest.TestCase):
    def setUp(self):
        with open(UNIT, encoding="utf-8") as f:
            self.entries = unit_entries(f.read())
        self.service = {}
        for section, key, value in self.entries:
            if section == "Service":
                self.service.setdefault(key, []).append(value)

    def test_systemd_accepts_the_unit_with_the_installed_program(self):
        if shutil.which("systemd-analyze") is None:
            self.skipTest("systemd-analyze is not installed")
        prefix = installed_prefix(self)
        program = self.service["ExecStart"][0].split()[0]
        self.assertTrue(program.startswith("/usr/local/"), program)
        installed = os.path.join(prefix, os.path.relpath(program, "/usr/local"))
        self.assertTrue(os.access(installed, os.X_OK), "the unit starts %s, which the build does not install" % program)
        # verify checks that the program exists: point the copy at the installed one.
        with open(UNIT, encoding="utf-8") as f:
            text = f.read().replace(program, installed)
        folder = tempfile.mkdtemp(prefix="pelmora-unit-")
        self.addCleanup(shutil.rmtree, folder, True)
        copy = os.path.join(folder, "pelmora-server.service")
        with open(copy, "w", encoding="utf-8") as f:
            f.write(text)
        result = subprocess.run(["systemd-analyze", "verify", copy], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        # Options systemd does not know or cannot parse are only warned about: none may be.
        self.assertEqual(result.stderr.strip(), "")

    def test_environment_names_only_what_the_server_reads_and_keeps_its_files_in_the_state_directory(self):
        keys = {"PELMORA_CONFIG"}
        for section, values in server_defaults().items():
            keys.update("PELMORA_%s_%s" % (section.upper(), key.upper()) for key in values)
        state = "/var/lib/" + self.service["StateDirectory"][0]
        configuration = "/etc/" + self.service["ConfigurationDirectory"][0]
        variables = dict(value.split("=", 1) for value in self.service["Environment"])
        for name, value in variables.items():
            self.assertTrue(name in keys, "pelmora-server reads no variable %s" % name)
        self.assertTrue(variables["PELMORA_CONFIG"].startswith(configuration + "/"), variables["PELMORA_CONFIG"])
        # Every file the server writes or reads besides its configuration, under the one writable folder.
        for name in ("PELMORA_DATABASE_PATH", "PELMORA_DATABASE_BACKUP_DIR", "PELMORA_SERVER_CERT",
                     "PELMORA_SERVER_KEY"):
            self.assertTrue(variables[name].startswith(state + "/"), "%s=%s" % (name, variables[name]))


class ContainerFileTest(unittest.TestCase):
    def setUp(self):
        with open(CONTAINER_FILE, encoding="utf-8") as f:
            self.instructions = container_instructions(f.read())
        self.prefix = installed_prefix(self)

    def all(self, word):
        return [arguments for instruction, arguments in self.instructions if instruction == word]

    def copies(self):
        """(source, destination) of every COPY from the build context."""
        pairs = []
        for arguments in self.all("COPY"):
            words = [w for w in exec_form(arguments) if not w.startswith("--")]
            self.assertFalse(any(w.startswith("--from") for w in exec_form(arguments)), "one stage only")
            *sources, destination = words
            pairs.extend((source, destination) for source in sources)
        return pairs

    def test_it_copies_exactly_what_the_build_installs(self):
        froms = self.all("FROM")
        self.assertEqual(len(froms), 1)
        self.assertRegex(froms[0], r"^debian:(12|bookworm)\b")
        installed = installed_files(self.prefix)
        self.assertIn("bin/pelmora-server", installed)
        sources = {source for source, _ in self.copies()}
        for source in sources:
            self.assertIn(source, installed, "COPY %s: the install tree has no such file" % source)
        self.assertEqual(sources, installed, "every installed file goes into the image")

    def test_its_programs_are_the_copied_server(self):
        destinations = {destination for _, destination in self.copies()}
        entrypoint = exec_form(self.all("ENTRYPOINT")[0])
        self.assertIn(entrypoint[0], destinations)
        (healthcheck,) = self.all("HEALTHCHECK")
        command = exec_form(healthcheck.split("CMD", 1)[1])
        self.assertEqual(command, [entrypoint[0], "--healthcheck"])
        # The healthcheck option is one the program knows.
        usage = subprocess.run([os.path.join(self.prefix, "bin", "pelmora-server"), "--help"],
                               capture_output=True, text=True)
        self.assertEqual(usage.returncode, 0, usage.stderr)
        self.assertIn("--healthcheck", usage.stdout)

    def test_port_and_volume_are_the_servers_defaults(self):
        defaults = server_defaults()
        self.assertEqual(self.all("EXPOSE"), [defaults["server"]["port"]])
        (volume,) = self.all("VOLUME")
        volume = volume.strip('[]" ')
        for path in (defaults["database"]["path"], defaults["database"]["backup_dir"], defaults["server"]["cert"],
                     defaults["server"]["key"]):
            self.assertTrue(path.startswith(volume + "/"), "%s is outside the volume %s" % (path, volume))
        usage = subprocess.run([os.environ["PELMORA_SERVER"], "--help"], capture_output=True, text=True).stdout
        self.assertIn(volume + "/server.ini", usage, "the default configuration file lies in the volume")

    def test_it_installs_the_package_of_every_shared_library_the_server_needs(self):
        program = os.path.join(self.prefix, "bin", "pelmora-server")
        listed = set()
        for arguments in self.all("RUN"):
            for match in re.finditer(r"apt-get install ([^&;|]*)", arguments):
                listed.update(w for w in match.group(1).split() if not w.startswith("-"))
        libraries = subprocess.run(["ldd", program], check=True, capture_output=True, text=True).stdout
        needed = set()
        for line in libraries.splitlines():
            match = re.match(r"\s*(\S+) => (/\S+)", line)
            if not match:
                continue
            self.assertNotIn(self.prefix, match.group(2), "the image copies no library")
            package = self.package_of(match.group(2))
            self.assertIsNotNone(package, "no Debian package holds %s" % match.group(2))
            needed.add(package)
        self.assertIn("libsqlite3-0", needed)  # the scan found the libraries at all
        missing = needed - listed - BASE_IMAGE_PACKAGES
        self.assertEqual(missing, set(), "the image lacks the packages of libraries the server loads")

    @staticmethod
    def package_of(path):
        # A merged /usr lists a library under /lib or /usr/lib; ask for both spellings.
        real = os.path.realpath(path)
        candidates = {path, real}
        for name in list(candidates):
            if name.startswith("/usr/lib/"):
                candidates.add(name[len("/usr"):])
            elif name.startswith("/lib/"):
                candidates.add("/usr" + name)
        for name in sorted(candidates):
            result = subprocess.run(["dpkg", "-S", name], capture_output=True, text=True)
            if result.returncode == 0:
                return result.stdout.split(":", 1)[0].strip()
        return None


if __name__ == "__main__":
    unittest.main()
