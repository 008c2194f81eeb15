#!/usr/bin/env python3
"""Writes the seed corpora of the scene-reader, settings-reader and device-open fuzzers: files in
the program's own formats and the hostile inputs it must refuse (document types naming other
files, deep nesting, values that are not numbers), and identity answers of real and broken
devices. The files are committed; run this again only to change them. The corpora are also
replayed by ./test (scenes_tests, files_tests, protocol_tests)."""

import os

from sysex_frames import short_answer

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")

OUTPUTS = (["OUTPUT_LINE_LEFT", "OUTPUT_LINE_RIGHT", "OUTPUT_MON_LEFT", "OUTPUT_MON_RIGHT", "OUTPUT_HP_LEFT",
            "OUTPUT_HP_RIGHT", "OUTPUT_DIG_XLR_LEFT", "OUTPUT_DIG_XLR_RIGHT", "OUTPUT_DIG_COAX_LEFT",
            "OUTPUT_DIG_COAX_RIGHT", "OUTPUT_DIG_OPT_LEFT", "OUTPUT_DIG_OPT_RIGHT"]
           + ["OUTPUT_ADAT_%d" % i for i in range(1, 9)] + ["OUTPUT_XBAY_%d" % i for i in range(1, 17)])
INPUTS = (["INPUT_LINE_LEFT", "INPUT_LINE_RIGHT", "INPUT_DIG_LEFT", "INPUT_DIG_RIGHT"]
          + ["INPUT_ADAT_%d" % i for i in range(1, 9)] + ["INPUT_XBAY_%d" % i for i in range(1, 17)])


def scene(pages=1, inputs=True):
    out = ['<?xml version="1.0" encoding="UTF-8"?>', '', '<Scene Version="1.0.26">',
           '  <ShowAdapter Value="1"/>', '  <ShowXBay Value="0"/>']
    for p in range(pages):
        out += ['  <Tavo Connection="%d">' % p, '    <AdapterPane>', '      <LineInTrim Value="3"/>',
                '      <LineOutTrim Value="5"/>', '      <DigIOLO Value="4"/>', '    </AdapterPane>',
                '    <SourcesPane>', '      <Link Value="-1"/>', '    </SourcesPane>', '    <OutputsPane>',
                '      <Link Value="5"/>', '      <MONITOR_ANALOG Volume="-200"/>', '      <PHONES_ANALOG Volume="-960"/>']
        for k, o in enumerate(OUTPUTS):
            out.append('      <%s Volume="%d" Dim="%d" Mute="%d">' % (o, -5 * k, k & 1, k >> 1 & 1))
            for j, i in enumerate(INPUTS if inputs else []):
                out.append('        <%s Volume="%d" Mute="%d"/>' % (i, 120 - 35 * j, j & 1))
            out.append('      </%s>' % o)
        out += ['    </OutputsPane>', '  </Tavo>']
    out.append('</Scene>')
    return "\r\n".join(out) + "\r\n"


def page(children):
    return '<Scene><Tavo Connection="0">%s</Tavo></Scene>' % children


SCENES = {
    "full_scene_one_device": scene(1),
    "two_devices_outputs_only": scene(2, inputs=False),
    "doctype_dev_zero": '<?xml version="1.0"?><!DOCTYPE Scene SYSTEM "/dev/zero"><Scene>&x;</Scene>',
    "doctype_local_file": '<!DOCTYPE Scene SYSTEM "/etc/passwd"><Scene><Tavo Connection="0"><OutputsPane>'
                          '<OUTPUT_LINE_LEFT Volume="&v;"/></OutputsPane></Tavo></Scene>',
    "internal_entities": '<!DOCTYPE s [<!ENTITY a "aaaa"><!ENTITY b "&a;&a;&a;">]><s v="&b;"/>',
    "nested_40000": "<a>" * 40000,
    "nested_quotes": '<a x="/>"><a x="/>">' + "<a>" * 40,
    "digiolo_999": page('<AdapterPane><DigIOLO Value="999"/><LineInTrim Value="-7"/></AdapterPane>'),
    "digiolo_minus_1": page('<AdapterPane><DigIOLO Value="-1"/><LineOutTrim Value="99"/></AdapterPane>'),
    "digiolo_input_3": page('<AdapterPane><DigIOLO Value="15"/></AdapterPane>'),
    "volumes_not_numbers": page('<OutputsPane><Link Value="x"/><OUTPUT_LINE_LEFT Volume="-2147483649" Dim="yes">'
                                '<INPUT_LINE_LEFT Volume="abc"/><INPUT_DIG_LEFT Volume=""/></OUTPUT_LINE_LEFT>'
                                '<MONITOR_ANALOG Volume="1e308"/></OutputsPane>'),
    "references": '<s a="&amp;&lt;&gt;&quot;&apos;&#9;&#x10FFFF;"><![CDATA[<x>]]><!-- c --><?pi?>&#65;</s>',
    "reference_cut_at_end": "<s>&#x",
    "bad_references": '<s a="&#0;" b="&#xD800;" c="&unknown;"/>',
    "cut_short": '<Scene><Tavo Connection="0"><OutputsPane><OUTPUT_HP_LEFT Volume="0"',
    "other_root": '<Something><Tavo Connection="0"><SourcesPane><Link Value="5"/></SourcesPane></Tavo></Something>',
}


def settings(values):
    body = "".join('  <VALUE name="%s" val="%s"/>\n' % kv for kv in values)
    return '<?xml version="1.0" encoding="UTF-8"?>\n\n<PROPERTIES>\n' + body + '</PROPERTIES>\n'


REAL = [("UseOpenGL", "1"), ("Zoom", "1.25"), ("AlwaysOnTop", "0"), ("ValidConnections", "30"),
        ("TCPIPAddress", "192.168.1.20"), ("IgnoreDrvUpdate", "0"), ("IgnoreAppUpdate", "1"), ("NumConnections", "2")]
for slot in range(2):
    REAL += [("Connection%d_%s" % (slot, s), v) for s, v in
             [("DeviceID", "49"), ("SerialNumber", "1234567"), ("FWRev", "1796"), ("PCBRev", "4"), ("AppDate", "6000"),
              ("XBayID", "19"), ("XBaySN", "0"), ("XBayPCBRev", "0"), ("XBayFWRev", "0")]]
REAL += [("WindowPosition", "10 20 800 600"), ("CurrentPage", "3"), ("ShowAdapter", "1"), ("ShowXBay", "0"),
         ("RTAScale", "3"), ("RTAAutoReset", "1"), ("RTADecayRate", "1"), ("InputsLinkState", "4294967295"),
         ("OutputsLinkState", "4294967295")]

SETTINGS = {
    "real_settings": settings(REAL),
    "zoom_values": settings([("Zoom", z) for z in ["0", "-2", "nan", "inf", "1e308", "-1.0", "abc"]]),
    "value_as_xml": '<PROPERTIES><VALUE name="x"><inner a="1"><b/></inner></VALUE><VALUE val="no name"/></PROPERTIES>',
    # Text beside elements inside a value: JUCE cannot write that back on one line.
    "value_mixed_content": '<PROPERTIES><VALUE name="x"><inner a="1">text<b/>more<c><d/></c></inner></VALUE>'
                           '<VALUE name="Zoom" val="2"/></PROPERTIES>',
    "value_text_then_attributes": '<PROPERTIES><VALUE name="x"><a>t<b one="1111111111" two="2222222222" '
                                  'three="3333333333" four="4444444444" five="5555555555"/></a></VALUE></PROPERTIES>',
    "escaped_values": settings([("TCPIPAddress", "a&amp;b&lt;&#13;&#10;&#x1F600;")]),
    "doctype_dev_zero": '<!DOCTYPE PROPERTIES SYSTEM "/dev/zero"><PROPERTIES/>',
    "doctype_passwd": '<!DOCTYPE PROPERTIES SYSTEM "/etc/passwd"><PROPERTIES><VALUE name="Zoom" val="&v;"/></PROPERTIES>',
    "nested_40000": "<PROPERTIES>" + "<a>" * 40000,
    "another_document": '<?xml version="1.0"?>\n<SCENE/>\n',
    "cut_short": '<?xml version="1.0"?>\n<PROPERTIES>\n  <VALUE name="Zoom" val="1.5"',
    "byte_order_mark": "\ufeff" + settings([("Zoom", "2")]),
}

def identity(model=49, board=4, major=7, minor=4, xbay=0):
    regs = [(r * 37) & 0xFF for r in range(1, 32)]  # registers 1..31
    regs[1 - 1] = model
    regs[10 - 1] = major | (minor & 3) << 6           # firmware: major, low bits of minor
    regs[11 - 1] = (minor >> 2) & 0x0F | board << 4   # high bits of minor, board revision
    regs[16 - 1] = xbay                               # expansion card kind
    regs[27 - 1] = 0                                  # host mode
    return short_answer(1, regs)


DEVICES = {
    "tavo_board4": [0x12, 0x34] + identity() + short_answer(32, [(i * 11) & 0xFF for i in range(96)]),
    "tavo_usb_card": [0x21, 0x43] + identity(xbay=50),
    "tavo_thunderbolt_card": [0x31, 0x07] + identity(xbay=20),
    "older_board": [0x00, 0x01] + identity(board=3, major=6, minor=2),
    "other_model": [0x77, 0x01] + identity(model=22),
    "silent": [0x01, 0x01],
    "garbage": [0x55, 0xAA] + [(i * 97 + 13) & 0x7F for i in range(600)],
    "identity_cut_short": [0x10, 0x10] + identity()[:20],
}


def write(folder, files):
    path = os.path.join(HERE, folder)
    os.makedirs(path, exist_ok=True)
    for name, content in files.items():
        data = content.encode("utf-8") if isinstance(content, str) else bytes(content)
        with open(os.path.join(path, name), "wb") as f:
            f.write(data)


write("scene_reader", SCENES)
write("settings_reader", SETTINGS)
write("device_open", DEVICES)
