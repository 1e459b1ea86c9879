#!/usr/bin/env python3
"""Reads and edits the plug-in's state in an Ardour session file.

Ardour keeps a VST3 plug-in's state as base64 in the processor's <chunk>: a preset container
("VST3", version, class id, offset of the chunk list, then the chunks and their list), whose
"Comp" chunk is the component state JUCE's wrapper writes: the program's JSON text, a NUL, and
the wrapper's own data.

  plugin_state.py choose-cabinet SESSION TRACK CABINET   the cabinet as the cabinet page picks it
  plugin_state.py check SESSION TRACK CABINET GAIN       the program names that cabinet and gain
"""
import base64
import json
import struct
import sys
import xml.etree.ElementTree as ElementTree


def chunk_element(tree, track):
    for route in tree.getroot().iter("Route"):
        if route.get("name") == track:
            for processor in route.iter("Processor"):
                if processor.get("type") == "vst3":
                    return next(processor.iter("chunk"))
    sys.exit(f"FAILED: no plug-in state on the track {track}")


def read_container(data):
    if data[:4] != b"VST3":
        sys.exit("the plug-in state is not a VST3 preset container")
    list_offset = struct.unpack_from("<q", data, 40)[0]
    count = struct.unpack_from("<i", data, list_offset + 4)[0]
    chunks = []
    for i in range(count):
        entry = list_offset + 8 + 20 * i
        offset, size = struct.unpack_from("<qq", data, entry + 4)
        chunks.append((data[entry:entry + 4], data[offset:offset + size]))
    return data[:40], chunks


def write_container(header, chunks):
    body = b""
    entries = b""
    for chunk_id, content in chunks:
        entries += chunk_id + struct.pack("<qq", 48 + len(body), len(content))
        body += content
    return header + struct.pack("<q", 48 + len(body)) + body + b"List" + struct.pack("<i", len(chunks)) + entries


def split_program(component):
    end = component.index(b"\0")
    return json.loads(component[:end].decode("utf-8")), component[end:]


def parameter(program, name):
    for entry in program["Parameters"]:
        if name in entry:
            return entry[name]
    sys.exit(f"the program has no parameter {name}")


def main():
    command, session, track = sys.argv[1:4]
    tree = ElementTree.parse(session)
    element = chunk_element(tree, track)
    header, chunks = read_container(base64.b64decode(element.text))
    component = dict(chunks)[b"Comp"]
    program, rest = split_program(component)
    metadata = program["Metadata"]

    if command == "choose-cabinet":
        metadata["InternalCabinet"] = sys.argv[4]
        metadata["AmpCabinetLocked"] = False
        text = json.dumps(program, ensure_ascii=False).encode("utf-8")
        chunks = [(i, text + rest if i == b"Comp" else c) for i, c in chunks]
        element.text = base64.b64encode(write_container(header, chunks)).decode("ascii")
        tree.write(session, encoding="UTF-8", xml_declaration=True)
    elif command == "check":
        cabinet, gain = sys.argv[4], float(sys.argv[5])
        found = (metadata.get("InternalCabinet"), metadata.get("AmpCabinetLocked"), parameter(program, "Amp1 Gain"))
        if found[0] != cabinet or found[1] is not False or abs(found[2] - gain) > 1e-3:
            sys.exit(f"FAILED: {track}: the saved program has cabinet {found[0]}, lock {found[1]}, Amp1 Gain {found[2]}; "
                     f"expected {cabinet}, unlocked, {gain}")
        print(f"{track}: the saved program keeps {cabinet} and Amp1 Gain {gain}")
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
