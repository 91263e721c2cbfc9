#!/usr/bin/env python3
"""Writes the seeds of the fuzz targets into tests/fuzz/seeds/NAME/.

Encrypted messages are made with the openssl command line, with the session
key of fuzz/ReplyTarget.cpp and the default initialisation vector of
resources/tide.conf, exactly as the portal encrypts them. The reply seeds'
lists come from the simulated portal's scenario.
"""
import base64
import datetime
import json
import os
import plistlib
import struct
import subprocess
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
KEY = b"Kq3vP9xZ2mL7wR4t"
IV = b"Yz7tIdE0wAvE2q1c"
SCENARIO = json.load(open(os.path.join(ROOT, "tools", "portal-sim", "scenario", "yunze.json"), encoding="utf-8"))


def write(target, name, data):
    out = os.path.join(HERE, "seeds", target)
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, name), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode("utf-8"))


def encrypt(text):
    return subprocess.run(
        ["openssl", "enc", "-aes-128-cbc", "-K", KEY.hex(), "-iv", IV.hex(), "-a", "-A"],
        input=text.encode("utf-8"), capture_output=True, check=True).stdout.decode().strip()


def expand(value):
    """The scenario's ${...} placeholders, filled in plainly."""
    text = json.dumps(value, ensure_ascii=False)
    for name, fill in (("${base}", "http://127.0.0.1:4555"), ("${monthEnd}", "2026-12-31")):
        text = text.replace(name, fill)
    while "${cnday" in text:
        start = text.index("${cnday")
        end = text.index("}", start)
        text = text[:start] + "2026年12月31日" + text[end + 1:]
    return json.loads(text)


# ------------------------------------------------------------------ replies
# The order of fuzz/ReplyTarget.cpp's table: the first byte picks the class.
CLASSES = ["UserFlowUsagePortModels", "ChargePortModels", "HistoryFlowPortModels", "EveryDayUsesModels",
           "ManageFlowPortModels", "ManageOrderPortModels", "RecommendNewFavorable", "WebSiteListPortModels",
           "SearchModesPortModels", "NavhotwordPortModels", "NavCardModelPortModels", "NavCardSortPortModels",
           "UserSignInInfoPortModels", "QIANSUSignInPortModels", "ModelStatuesPortModels", "MyExpendRankPortModels",
           "ExpendRankingModels", "MySpeadPoatModels", "commitInvateCodePortModes", "submitDeviceInfoPortMoels",
           "OpinionPortModels", "uploadUserActionPortModels", "uploadTokenPortModels", "RandomCodePortModels",
           "LoginPortModels", "LoginSeverKeyModels", "LoginIMSIPortModels"]


def selector(name):
    """A printable first byte that picks the class (byte % 32)."""
    index = CLASSES.index(name)
    return chr(next(b for b in range(0x30, 0x7f) if b % 32 == index))


def built(name, code, message, key="", time="2026-12-14 10:00:00", plain=False):
    text = message if isinstance(message, str) else json.dumps(message, ensure_ascii=False)
    return selector(name) + ("2" if plain else "1") + f"{key}\n{code}\n{time}\n{text}"


def raw(name, body, mode="0"):
    return (selector(name) + mode).encode("utf-8") + (body if isinstance(body, bytes) else body.encode("utf-8"))


def envelope(key, code, message, time, op="down", pretty=False):
    esc = message.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
    values = [f"<ns1:key>{key}</ns1:key>", f"<ns1:code>{code}</ns1:code>",
              f"<ns1:message>{esc}</ns1:message>", f"<ns1:servertime>{time}</ns1:servertime>"]
    parts = ['<soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/" '
             'xmlns:xsd="http://www.w3.org/2001/XMLSchema" '
             'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">',
             "<soap:Body>", f'<ns1:{op}Response xmlns:ns1="http://service.portal.yunze.example">',
             "<ns1:out>", *values, "</ns1:out>", f"</ns1:{op}Response>", "</soap:Body>", "</soap:Envelope>"]
    sep = "\n  " if pretty else ""
    head = '<?xml version="1.0" encoding="UTF-8"?>\n' if pretty else ""
    return head + sep.join(parts) + ("\n" if pretty else "")


def item(t, scope, i, name, alluse, hasuse, unit="MB"):
    d = {"scope": scope, "id": i, "name": name, "alluse": alluse, "hasuse": hasuse,
         "remainuse": "0", "unit": unit, "begintime": "2026-12-01", "endtime": "2026-12-31",
         "remark": "", "enable": "1"}
    if t is not None:
        d["type"] = t
    return d


sub = SCENARIO["subscribers"][0]
balance = {
    "alluse": "1024.00", "hasuse": 300.5, "paybegintime": "2026-12-01", "payendtime": "2026-12-31",
    "remainuse": "723.50", "time": "2026-12-14 10:00:00", "todayuse": -1, "unit": "MB",
    "pitems": [item("0", "1", 20231214153012000123, "国内流量包", "1024", "300.5"),
               item("19", "2", "7", "闲时流量", "500", "0"),
               item("20", "3", "8", "免费语音", "12.5", "3", "分钟"),
               item("30", "3", "9", "免费短信", "100", "7", "条"),
               item("25", "3", "10", "dropped", "1", "1"),
               item(None, "1", "11", "no type", "1", None)],
}


def listed(name, rows=3, **extra):
    return [dict(expand(r), **extra) for r in SCENARIO[name][:rows]]


def reply_seeds():
    seeds = {
        # Whole replies as the portal sends them.
        "balance-raw.xml": raw("UserFlowUsagePortModels", envelope(
            "", "1", encrypt(json.dumps(balance, ensure_ascii=False, indent=2)), "2026-12-14 10:00:00")),
        "balance-pretty-raw.xml": raw("UserFlowUsagePortModels", envelope(
            "", "0", encrypt(json.dumps(balance, ensure_ascii=False)), "2026-12-14 10:00:00", pretty=True)),
        "order-raw.xml": raw("ManageOrderPortModels", envelope(
            "", "1", encrypt('{"secondflag":"1","optsn":20231214153012000123}'), "2026-12-14 10:00:01")),
        "code-21-raw.xml": raw("ChargePortModels", envelope("", "21", "", "2026-12-14 10:00:02")),
        "site-list-raw.xml": raw("WebSiteListPortModels", envelope("", "1", json.dumps(
            [{"id": 1, "name": "导航", "url": "http://a.example/?x=1&y=<2>", "actiontype": "0"},
             {"id": "2", "actiontype": 1}, {"name": None, "sort": 1.50e1}], ensure_ascii=False),
            "2026-12-14 10:00:03", op="up")),
        "login-raw.xml": raw("LoginIMSIPortModels", envelope(
            "S3ss10nK3y000001", "0", '{"message":"success","imsi":"460001234567890","tips":"欢迎"}',
            "2026-12-14 10:00:04", op="login")),
        "fault-raw.xml": raw("ChargePortModels",
                             '<soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/"><soap:Body>'
                             "<soap:Fault><faultcode>soap:Server</faultcode><faultstring>boom</faultstring>"
                             "</soap:Fault></soap:Body></soap:Envelope>"),
        "header-raw.xml": raw("OpinionPortModels",
                              '<e:Envelope xmlns:e="urn:e"><e:Header/><e:Body><r><a>k</a><b>1</b><c>m</c>'
                              "<d>t</d></r></e:Body></e:Envelope>"),
        "cdata-comment-raw.xml": raw("commitInvateCodePortModes",
                                     "<E><r><!--k--><b> 1 </b><c><![CDATA[{\"tips\":\"<b>&amp;</b>\"}]]></c>"
                                     "<d>&#x6f6e;&lt;</d></r></E>"),
        "doctype-raw.xml": raw("RandomCodePortModels",
                               '<!DOCTYPE E [<!ENTITY x "secret">]><E><a>&x;</a><b>1</b><c>m</c><d>t</d></E>'),
        "message-raw.b64": raw("ExpendRankingModels", encrypt('[{"rankno":1,"usertel":"139****5678","spreadnum":12}]')),
        "message-spaced-raw.b64": raw("MySpeadPoatModels", "YW Jj\r\n=ZGVm\tZw=="),
        "records-raw.json": raw("EveryDayUsesModels", json.dumps(
            [{"billday": "20261214", "totalres": 123456789012345678901234567890, "g4res": 1.25e-3, "flag": True,
              "none": None}, {}])),
        "server-error.txt": raw("ChargePortModels", "<html>服务器内部错误</html>", mode="4"),
        "no-connection.txt": raw("uploadTokenPortModels", "", mode="5"),
        # The portal's replies of every class, built by the target.
        "balance.txt": built("UserFlowUsagePortModels", "0", balance),
        "balance-empty.txt": built("UserFlowUsagePortModels", "0", {}),
        "balance-refused.txt": built("UserFlowUsagePortModels", "11", "号码不存在", plain=True),
        "fees.txt": built("ChargePortModels", "0", expand(sub["balance"])),
        "history.txt": built("HistoryFlowPortModels", "0", expand(sub["history"][:3])),
        "everyday.txt": built("EveryDayUsesModels", "0", [
            {"billday": "20261213", "totalres": "51200", "idleres": "0", "busyres": "51200", "freeres": "0",
             "billres": "51200", "gjres": "0", "sjres": "0", "snres": "51200"}]),
        "catalogue.txt": built("ManageFlowPortModels", "0", listed("catalogue", 4)),
        "order.txt": built("ManageOrderPortModels", "0",
                           {"secondflag": "1", "optsn": "YZ202612141000000001", "message": "订购成功"}),
        "order-refused.txt": built("ManageOrderPortModels", "13", "您的话费余额不足，请充值后再订购", plain=True),
        "promotions.txt": built("RecommendNewFavorable", "0",
                                listed("promotions", 2) + [dict(listed("promotions", 1)[0], actiontype="1")]),
        "sites.txt": built("WebSiteListPortModels", "1", listed("sites", 3, actiontype="0"), plain=True),
        "engines.txt": built("SearchModesPortModels", "1", listed("engines", 2, actiontype="0"), plain=True),
        "hotwords.txt": built("NavhotwordPortModels", "1", listed("hotwords", 2, actiontype="0"), plain=True),
        "cards.txt": built("NavCardModelPortModels", "1", listed("cardContents", 3, actiontype="0"), plain=True),
        "card-order.txt": built("NavCardSortPortModels", "1", listed("cards", 3), plain=True),
        "sign-info.txt": built("UserSignInInfoPortModels", "1", {"issign": "0", "monthsignnum": 3}),
        "sign-in.txt": built("QIANSUSignInPortModels", "1",
                             {"monthsignnum": 4, "message": "签到成功！恭喜您获得10M流量，本月已签到4次"}),
        "modules.txt": built("ModelStatuesPortModels", "1", expand(sub["modules"])),
        "my-rank.txt": built("MyExpendRankPortModels", "1", expand(sub["myRank"]), plain=True),
        "ranking.txt": built("ExpendRankingModels", "1", listed("ranking", 3), plain=True),
        "invitations.txt": built("MySpeadPoatModels", "1", expand(sub["invitations"][:3]), plain=True),
        "invite-code.txt": built("commitInvateCodePortModes", "1", {"tips": "邀请成功"}, plain=True),
        "device-info.txt": built("submitDeviceInfoPortMoels", "0", {"message": "success"}),
        "feedback.txt": built("OpinionPortModels", "1", {"message": "success"}, plain=True),
        "user-actions.txt": built("uploadUserActionPortModels", "1", {"message": "success"}, plain=True),
        "token.txt": built("uploadTokenPortModels", "", "success"),
        "random-code.txt": built("RandomCodePortModels", "1", {"message": "success"}, plain=True),
        "login-code.txt": built("LoginPortModels", "0",
                                {"message": "success", "imsi": sub["imsi"], "tips": sub["tips"]},
                                key="S3ss10nK3y000001"),
        "login-password.txt": built("LoginSeverKeyModels", "13", "服务密码错误，请重新输入", plain=True),
        "login-imsi.txt": built("LoginIMSIPortModels", "0",
                                {"message": "success", "imsi": sub["imsi"], "tips": sub["tips"]},
                                key="S3ss10nK3y000002"),
    }
    for name, data in seeds.items():
        write("reply", name, data)
    gbk = envelope("", "1", '{"message":"余额不足"}', "2026-12-14 10:00:05", op="up")
    write("reply", "gbk-raw.xml", raw("OpinionPortModels", ('<?xml version="1.0" encoding="GBK"?>' + gbk).encode("gbk"), mode="3"))


# ---------------------------------------------------------------- key store
def key_store_seeds():
    entries = {"userKey": "13957121234", "IDFA": "6B1E3C9A-1111-2222-3333-9F8E7D6C5B4A",
               "finallyTimes": "2026-12-14 10:00:00", "HasShowIntroduceView": "1", "signNum": "3",
               "pageAllUse": "1024.00", "locationProvince": "浙江 & <杭州>"}
    write("keystore", "entries.xml", plistlib.dumps(entries, fmt=plistlib.FMT_XML))
    write("keystore", "entries.bplist", plistlib.dumps(entries, fmt=plistlib.FMT_BINARY))
    kinds = {"text": "t\r\nab", "int": 12, "big": 2 ** 63 + 5, "neg": -7, "real": 0.1, "yes": True, "no": False,
             "date": datetime.datetime(2015, 6, 1, 10, 0, 0), "data": b"\x00\x01\xff",
             "list": [1, "two", [3.5]], "dict": {"a": {"b": "c"}}, "empty": ""}
    write("keystore", "kinds.xml", plistlib.dumps(kinds, fmt=plistlib.FMT_XML))
    write("keystore", "kinds.bplist", plistlib.dumps(kinds, fmt=plistlib.FMT_BINARY))
    write("keystore", "old-text.plist",
          '// an older list\n{\n  userKey = 13957121234;\n  "loc" = "\\U6d59\\U6c5f \\"x\\"\\n";\n'
          '  list = (a, "b c", <0a1b>);\n  /* nested */ d = { k = v; };\n}\n')
    write("keystore", "strings.strings", '"a" = "1";\nb = 2;\n')
    write("keystore", "not-a-dictionary.xml", plistlib.dumps(["a", 1], fmt=plistlib.FMT_XML))


# ----------------------------------------------------------------- settings
def settings_seeds():
    with open(os.path.join(ROOT, "resources", "tide.conf"), "rb") as f:
        write("settings", "default.conf", f.read())
    write("settings", "few.conf", "[portal]\nhost=portal.yunze.example\nport=80\n[crypto]\niv=0123456789abcdef\n")
    write("settings", "quoted.conf",
          '[domains]\nspecialTop="a.example,b.example"\n[web]\nhost = "http://h.example:8080" ; note\n'
          '[invite]\nalphabet=8KXM2QWD5RTZ3YHN6PFV7JCG9BSLA4UE\n[crypto]\niv=\\x41\\x42\n')
    write("settings", "garbage.conf", "\x00\x01 not an ini [ file\n=\n[\n")
    # A line QSettings cannot parse among good ones: refused the first time and every time after.
    write("settings", "bad-line.conf", "[portal]\nhost[portal]\nhost=portal.yunze.example\nport=80\n")


# ------------------------------------------------------------ user defaults
def user_defaults_seeds():
    write("userdefaults", "version.json", '{\n    "data_base_version": 3\n}\n')
    write("userdefaults", "kinds.json", '{"a": 1.5, "b": "2", "c": null, "d": [1], "e": {"x": 1}, "f": true, '
                                        '"big": 12345678901234567890}')
    write("userdefaults", "not-an-object.json", "[3]")
    write("userdefaults", "broken.json", '{"data_base_version": 3')


# --------------------------------------------------------------------- push
def push_seeds():
    payload = {"aps": {"alert": "流量包限时优惠", "badge": 2, "sound": "default"},
               "action": [{"type": "1"}, {"type": "2", "detailtype": "0", "code": "P100"}]}
    line = json.dumps(payload, ensure_ascii=False, separators=(",", ":"))
    write("push", "payloads.txt", b"\xff\x07" + (line + "\n" + '{"action":[{"type":"4"}]}\n').encode("utf-8"))
    write("push", "over-long.txt", "\x20\x03" + "x" * 40 + '{"aps":{"alert":"tail"}}\n{"a":1}\nlast')
    write("push", "mixed.txt", "\x08\x11" + "\n \n[1,2]\nnot json\r\n{\"b\":{\"c\":[1.5e300,-0]}}\n")


# ------------------------------------------------------------------- lookup
def lookup_seeds():
    store = SCENARIO["store"]
    write("lookup", "found.json", "0" + json.dumps({"resultCount": 1, "results": [
        {"version": store["version"], "trackName": store["trackName"], "releaseNotes": store["releaseNotes"]}]},
        ensure_ascii=False))
    write("lookup", "none.json", '0{"resultCount":0,"results":[]}')
    write("lookup", "odd.json", '0{"results":[{"version":" "},{"version":"9"}]}\n1.10\n1.9\n2b.0.3')
    write("lookup", "server-error.txt", "6<html>503</html>")
    write("lookup", "no-connection.txt", "7")


# ---------------------------------------------------------------- httpreply
def http_reply_seeds():
    """A byte of flags (1: HEAD, 2: reset at the end), a count and that many
    piece sizes, then the reply as the server sends it."""
    def seed(name, reply, pieces=(1, 7, 64), flags=0):
        write("httpreply", name, bytes([flags, len(pieces)] + list(pieces)) + reply)

    seed("length.txt", b"HTTP/1.1 200 OK\r\nContent-Type: text/xml;charset=UTF-8\r\nContent-Length: 5\r\n\r\nhello")
    seed("chunked.txt", b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;x=1\r\nhello\r\n7\r\n, world\r\n"
         b"0\r\nX-T: 1\r\n\r\n", pieces=(3, 2))
    seed("until-close.txt", b"HTTP/1.0 200 OK\nX-Long: a\n b\n\nthe rest of it", pieces=(5,))
    seed("until-reset.txt", b"HTTP/1.0 200 OK\r\n\r\ncut by a reset", flags=2)
    seed("interim.txt", b"\r\nHTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 204 No Content\r\nContent-Length: 0\r\n\r\n")
    seed("head.txt", b"HTTP/1.1 200 OK\r\nContent-Length: 12\r\n\r\n", flags=1)
    seed("gzip.txt", b"HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\n\x1f\x8b\x08")
    seed("long-head.txt", b"HTTP/1.1 200 OK\r\n" + b"X: vvvvvvvvvvvvvvvvvvvvvvvvvvvv\r\n" * 20 + b"\r\n", pieces=(200,))
    seed("long-trailers.txt", b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n"
         + b"T: vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvv\r\n" * 20 + b"\r\n")
    seed("not-http.txt", b"<html>hello</html>\r\n\r\n")
    seed("two-lengths.txt", b"HTTP/1.1 200 OK\r\nContent-Length: 2, 2\r\nContent-Length: 3\r\n\r\nabc")


# ------------------------------------------------------------------ picture
# Small JPEG files written once by Qt's JPEG writer (quality 50): an 8 x 8
# colour ramp, a 16 x 8 red picture written progressively, and the ramp in
# grey.
JPEG_RAMP = base64.b64decode(
    "/9j/4AAQSkZJRgABAQEAYABgAAD/2wBDABALDA4MChAODQ4SERATGCgaGBYWGDEjJR0oOjM9PDkzODdASFxOQERXRTc4UG1RV19i"
    "Z2hnPk1xeXBkeFxlZ2P/2wBDARESEhgVGC8aGi9jQjhCY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2Nj"
    "Y2NjY2NjY2P/wAARCAAIAAgDASIAAhEBAxEB/8QAHwAAAQUBAQEBAQEAAAAAAAAAAAECAwQFBgcICQoL/8QAtRAAAgEDAwIEAwUF"
    "BAQAAAF9AQIDAAQRBRIhMUEGE1FhByJxFDKBkaEII0KxwRVS0fAkM2JyggkKFhcYGRolJicoKSo0NTY3ODk6Q0RFRkdISUpTVFVW"
    "V1hZWmNkZWZnaGlqc3R1dnd4eXqDhIWGh4iJipKTlJWWl5iZmqKjpKWmp6ipqrKztLW2t7i5usLDxMXGx8jJytLT1NXW19jZ2uHi"
    "4+Tl5ufo6erx8vP09fb3+Pn6/8QAHwEAAwEBAQEBAQEBAQAAAAAAAAECAwQFBgcICQoL/8QAtREAAgECBAQDBAcFBAQAAQJ3AAEC"
    "AxEEBSExBhJBUQdhcRMiMoEIFEKRobHBCSMzUvAVYnLRChYkNOEl8RcYGRomJygpKjU2Nzg5OkNERUZHSElKU1RVVldYWVpjZGVm"
    "Z2hpanN0dXZ3eHl6goOEhYaHiImKkpOUlZaXmJmaoqOkpaanqKmqsrO0tba3uLm6wsPExcbHyMnK0tPU1dbX2Nna4uPk5ebn6Onq"
    "8vP09fb3+Pn6/9oADAMBAAIRAxEAPwCDT9C6fJRRRXPVxNTm3LwGLq+xWp//2Q==")
JPEG_PROGRESSIVE = base64.b64decode(
    "/9j/4AAQSkZJRgABAQEAYABgAAD/2wBDABALDA4MChAODQ4SERATGCgaGBYWGDEjJR0oOjM9PDkzODdASFxOQERXRTc4UG1RV19i"
    "Z2hnPk1xeXBkeFxlZ2P/2wBDARESEhgVGC8aGi9jQjhCY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2Nj"
    "Y2NjY2NjY2P/wgARCAAIABADASIAAhEBAxEB/8QAFQABAQAAAAAAAAAAAAAAAAAAAAT/xAAVAQEBAAAAAAAAAAAAAAAAAAADBf/a"
    "AAwDAQACEAMQAAABlAU//8QAFBABAAAAAAAAAAAAAAAAAAAAEP/aAAgBAQABBQI//8QAFBEBAAAAAAAAAAAAAAAAAAAAAP/aAAgB"
    "AwEBPwF//8QAFBEBAAAAAAAAAAAAAAAAAAAAAP/aAAgBAgEBPwF//8QAFBABAAAAAAAAAAAAAAAAAAAAEP/aAAgBAQAGPwI//8QA"
    "FBABAAAAAAAAAAAAAAAAAAAAEP/aAAgBAQABPyE//9oADAMBAAIAAwAAABAL/8QAFBEBAAAAAAAAAAAAAAAAAAAAAP/aAAgBAwEB"
    "PxB//8QAFBEBAAAAAAAAAAAAAAAAAAAAAP/aAAgBAgEBPxB//8QAFBABAAAAAAAAAAAAAAAAAAAAEP/aAAgBAQABPxA//9k=")
JPEG_GREY = base64.b64decode(
    "/9j/4AAQSkZJRgABAQEAYABgAAD/2wBDABALDA4MChAODQ4SERATGCgaGBYWGDEjJR0oOjM9PDkzODdASFxOQERXRTc4UG1RV19i"
    "Z2hnPk1xeXBkeFxlZ2P/wAALCAAIAAgBAREA/8QAHwAAAQUBAQEBAQEAAAAAAAAAAAECAwQFBgcICQoL/8QAtRAAAgEDAwIEAwUF"
    "BAQAAAF9AQIDAAQRBRIhMUEGE1FhByJxFDKBkaEII0KxwRVS0fAkM2JyggkKFhcYGRolJicoKSo0NTY3ODk6Q0RFRkdISUpTVFVW"
    "V1hZWmNkZWZnaGlqc3R1dnd4eXqDhIWGh4iJipKTlJWWl5iZmqKjpKWmp6ipqrKztLW2t7i5usLDxMXGx8jJytLT1NXW19jZ2uHi"
    "4+Tl5ufo6erx8vP09fb3+Pn6/9oACAEBAAA/AEstAkicYU1//9k=")

# A 16 x 12 progressive JPEG in CMYK (Adobe's inverted colours), written once
# by libjpeg.
JPEG_CMYK_PROGRESSIVE = base64.b64decode(
    "/9j/7gAOQWRvYmUAZAAAAAAA/9sAQwAQCwwODAoQDg0OEhEQExgoGhgWFhgxIyUdKDozPTw5Mzg3QEhcTkBEV0U3OFBtUVdfYmdo"
    "Zz5NcXlwZHhcZWdj/8IAFAgADAAQBEMRAE0RAFkRAEsRAP/EABcAAAMBAAAAAAAAAAAAAAAAAAAFBgT/2gAOBEMATQBZAEsAAAAB"
    "W68G2gXhPsKIoF4f/8QAFRABAQAAAAAAAAAAAAAAAAAAAAP/2gAIAUMAAQUCiiii/8QAFRABAQAAAAAAAAAAAAAAAAAAAAL/2gAI"
    "AU0AAQUCta1v/8QAFxABAAMAAAAAAAAAAAAAAAAAAAESE//aAAgBWQABBQLBgpCkP//EABQQAQAAAAAAAAAAAAAAAAAAACD/2gAI"
    "AUsAAQUCH//EABQQAQAAAAAAAAAAAAAAAAAAACD/2gAIAUMABj8CH//EABQQAQAAAAAAAAAAAAAAAAAAACD/2gAIAU0ABj8CH//E"
    "ABQQAQAAAAAAAAAAAAAAAAAAACD/2gAIAVkABj8CH//EABQQAQAAAAAAAAAAAAAAAAAAACD/2gAIAUsABj8CH//EABUQAQEAAAAA"
    "AAAAAAAAAAAAAABB/9oACAFDAAE/IZSlL//EABQQAQAAAAAAAAAAAAAAAAAAACD/2gAIAU0AAT8hAf/EABYQAQEBAAAAAAAAAAAA"
    "AAAAAABhcf/aAAgBWQABPyHLKKL/xAAUEAEAAAAAAAAAAAAAAAAAAAAg/9oACAFLAAE/IR//2gAOBEMATQBZAEsAAAAQIiL/xAAU"
    "EAEAAAAAAAAAAAAAAAAAAAAg/9oACAFDAAE/EBVf/8QAFRABAQAAAAAAAAAAAAAAAAAAAEH/2gAIAU0AAT8Qta1v/8QAFBABAAAA"
    "AAAAAAAAAAAAAAAAIP/aAAgBWQABPxAKB//EABQQAQAAAAAAAAAAAAAAAAAAACD/2gAIAUsAAT8QH//Z")


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)


def png(width, height, depth, colour, rows, extra=b"", interlace=0, palette=b"", after=b"", cut_by=b"", cut_at=0):
    """A PNG of the rows given (each with its filter byte), with chunks of
    its own before the image data and after it; its image data cut in two
    chunks at cut_at bytes, cut_by between them, when cut_by is given."""
    header = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, interlace)
    body = png_chunk(b"IHDR", header)
    if palette:
        body += png_chunk(b"PLTE", palette)
    data = zlib.compress(b"".join(rows), 9)
    image = (png_chunk(b"IDAT", data[:cut_at]) + cut_by + png_chunk(b"IDAT", data[cut_at:]) if cut_by
             else png_chunk(b"IDAT", data))
    return b"\x89PNG\r\n\x1a\n" + body + extra + image + after + png_chunk(b"IEND", b"")


def gif(width, height, blocks, table=b"\xff\x00\x00\x00\x00\xff"):
    """A GIF of a two-colour table (red, blue) and the blocks given."""
    return b"GIF89a" + struct.pack("<HHBBB", width, height, 0x80, 0, 0) + table + b"".join(blocks) + b";"


def gif_frame(left, top, width, height, code=b"\x02\x02\x44\x01\x00"):
    """A frame; the default codes are those of one pixel of colour 0."""
    return b"\x2c" + struct.pack("<HHHHB", left, top, width, height, 0) + code


GIF_CONTROL = b"\x21\xf9\x04\x01\x00\x00\x01\x00"  # colour 1 transparent
GIF_LOOP = b"\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00"


def gif_comment(text):
    return b"\x21\xfe" + b"".join(bytes([len(text[i:i + 255])]) + text[i:i + 255]
                                  for i in range(0, len(text), 255)) + b"\x00"


def jpeg_with(jpeg, segments):
    """The JPEG with segments (marker code, data) after its start."""
    return jpeg[:2] + b"".join(b"\xff" + bytes([code]) + struct.pack(">H", len(data) + 2) + data
                               for code, data in segments) + jpeg[2:]


def jpeg_scans(jpeg):
    """The JPEG's segments up to its end, and its last scan (its header and
    coded data up to the next marker)."""
    i, last = 2, b""
    while jpeg[i + 1] != 0xd9:
        length = jpeg[i + 2] << 8 | jpeg[i + 3]
        start = i
        i += 2 + length
        if jpeg[start + 1] == 0xda:
            while not (jpeg[i] == 0xff and jpeg[i + 1] != 0 and not 0xd0 <= jpeg[i + 1] <= 0xd7):
                i += 1
            last = jpeg[start:i]
    return i, last


def repeated_scans(jpeg, repeats):
    """The JPEG with its last scan repeated that many more times."""
    end, last = jpeg_scans(jpeg)
    return jpeg[:end] + last * repeats + jpeg[end:]


def expanding_codes(byte_count):
    """LZW codes of 2-bit pixels (3 bits to 12) in sub-blocks: a pixel, then
    the code not yet in the table again and again, each one a string a pixel
    longer, a clear whenever the table is full; about byte_count bytes."""
    out, bits, count = bytearray(), 0, 0

    def put(code, size):
        nonlocal bits, count
        bits |= code << count
        count += size
        while count >= 8:
            out.append(bits & 0xff)
            bits >>= 8
            count -= 8
    while len(out) < byte_count:
        size = 3
        put(4, size)
        put(0, size)
        for code in range(6, 4096):
            put(code, size)
            if code + 1 == 1 << size and size < 12:
                size += 1
    put(5, 12)
    if count:
        out.append(bits & 0xff)
    return b"\x02" + b"".join(bytes([len(out[i:i + 255])]) + out[i:i + 255] for i in range(0, len(out), 255)) + b"\x00"


def apng(frames):
    """A 4 x 4 grey PNG animated: its image the first frame, then frames of
    image data of their own (fcTL, fdAT), left out as the animation they are."""
    grey = [b"\x00" + bytes(range(0, 256, 64))] * 4
    def control(n):
        return png_chunk(b"fcTL", struct.pack(">IIIIIHHBB", n, 4, 4, 0, 0, 1, 10, 0, 0))
    data = zlib.compress(b"".join(grey), 9)
    rest = b"".join(control(2 * i + 1) + png_chunk(b"fdAT", struct.pack(">I", 2 * i + 2) + data)
                    for i in range(frames))
    return png(4, 4, 8, 0, grey, extra=png_chunk(b"acTL", struct.pack(">II", frames + 1, 0)) + control(0),
               after=rest)


def picture_seeds():
    """Pictures as they arrive: taken and decoded, trimmed, and refused."""
    grey = [b"\x00" + bytes(range(0, 256, 32))] * 8
    rgb = [b"\x01" + b"\x10\x20\x30" * 6] * 6
    rgba = [b"\x00" + b"\xff\x00\x00\xff\x00\x00\xff\x00" * 2] * 4
    indexed = [b"\x00\x00\x01\x00\x01"] * 4
    write("picture", "grey.png", png(8, 8, 8, 0, grey))
    write("picture", "rgb-filtered.png", png(6, 6, 8, 2, rgb))
    write("picture", "rgba.png", png(4, 4, 8, 6, rgba))
    write("picture", "palette-transparent.png",
          png(4, 4, 8, 3, indexed, palette=b"\xff\x00\x00\x00\x00\xff", extra=png_chunk(b"tRNS", b"\xff\x00")))
    # Adam7's passes over 3 x 3 pixels: rows of 1, 1, 2, 1, 1 and 3 pixels.
    write("picture", "grey16-interlaced.png",
          png(3, 3, 16, 0, [b"\x00" + b"\x80\x00" * n for n in (1, 1, 2, 1, 1, 3)], interlace=1))
    write("picture", "text-kept-small.png",
          png(8, 8, 8, 0, grey,
              extra=png_chunk(b"tEXt", b"Title\x00a picture") + png_chunk(b"gAMA", struct.pack(">I", 45455))
              + png_chunk(b"zTXt", b"Comment\x00\x00" + zlib.compress(b"a" * 5000)),
              after=png_chunk(b"iTXt", b"XML\x00\x00\x00\x00\x00<x/>")))
    write("picture", "text-large.png",
          png(8, 8, 8, 0, grey, extra=b"".join(png_chunk(b"zTXt", b"k%d\x00\x00" % i + zlib.compress(b"a" * 900000, 9))
                                                for i in range(76))))
    write("picture", "unknown-critical.png", png(8, 8, 8, 0, grey, extra=png_chunk(b"ABCD", b"x")))
    write("picture", "cut.png", png(8, 8, 8, 0, grey)[:60])
    write("picture", "huge-header.png", png(100000, 100000, 8, 0, grey))
    write("picture", "no-end.png", png(8, 8, 8, 0, grey)[:-12])

    write("picture", "ramp.jpg", JPEG_RAMP)
    write("picture", "progressive.jpg", JPEG_PROGRESSIVE)
    write("picture", "grey.jpg", JPEG_GREY)
    write("picture", "comments.jpg",
          jpeg_with(JPEG_RAMP, [(0xfe, b"a comment"), (0xe1, b"Exif\x00\x00MM\x00\x2a"), (0xe2, b"ICC_PROFILE")]))
    write("picture", "comments-large.jpg", jpeg_with(JPEG_RAMP, [(0xfe, b"c" * 33000)] * 2))
    # Segments among the scans: a comment in the middle of the coded data,
    # a segment between scans followed by bytes that are no marker.
    ramp_scan = JPEG_RAMP.index(b"\xff\xda") + 14
    write("picture", "comment-in-scan.jpg",
          JPEG_RAMP[:ramp_scan + 5] + b"\xff\xfe\x00\x05abc" + JPEG_RAMP[ramp_scan + 5:])
    first_scan_end = JPEG_PROGRESSIVE.index(b"\xff\xc4", JPEG_PROGRESSIVE.index(b"\xff\xda"))
    write("picture", "segment-between-scans.jpg",
          JPEG_PROGRESSIVE[:first_scan_end] + b"\xff\xe1\x00\x04ab\x12\x34" + JPEG_PROGRESSIVE[first_scan_end:])
    # A camera's orientation: a picture wider than high, turned a quarter.
    write("picture", "exif-orientation.jpg",
          jpeg_with(JPEG_PROGRESSIVE, [(0xe1, b"Exif\x00\x00MM\x00\x2a\x00\x00\x00\x08\x00\x01"
                                       b"\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00\x00\x00\x00\x00")]))
    write("picture", "no-end.jpg", JPEG_RAMP[:-2])
    write("picture", "cut-in-header.jpg", JPEG_RAMP[:40])
    write("picture", "huge-frame.jpg", JPEG_GREY.replace(b"\xff\xc0\x00\x0b\x08\x00\x08\x00\x08",
                                                         b"\xff\xc0\x00\x0b\x08\xff\xff\xff\xff", 1))

    write("picture", "pixel.gif", gif(1, 1, [gif_frame(0, 0, 1, 1)]))
    write("picture", "animated.gif", gif(2, 2, [GIF_LOOP, GIF_CONTROL, gif_frame(1, 1, 1, 1), GIF_CONTROL,
                                                gif_frame(0, 0, 1, 1), gif_comment(b"after")]))
    write("picture", "no-screen.gif", gif(0, 0, [gif_comment(b"a comment"), gif_frame(2, 1, 1, 1)]))
    write("picture", "comments-large.gif", gif(1, 1, [gif_comment(b"c" * 66000), gif_frame(0, 0, 1, 1)]))
    write("picture", "no-frame.gif", gif(1, 1, [GIF_LOOP]))
    write("picture", "cut.gif", gif(1, 1, [gif_frame(0, 0, 1, 1)])[:-3])
    write("picture", "not-a-picture.txt", b"<svg xmlns='http://www.w3.org/2000/svg'/>")
    # What a decode would cost, bounded before it: scans past the limit (a
    # JPEG whose last scan repeats), image data far beyond the rows; and what
    # is no reason to refuse (GIF codes that go on past the frame's pixels).
    scans = JPEG_PROGRESSIVE.count(b"\xff\xda")
    write("picture", "scans-at-the-limit.jpg", repeated_scans(JPEG_PROGRESSIVE, 50 - scans))
    write("picture", "scans-repeated.jpg", repeated_scans(JPEG_PROGRESSIVE, 1000))
    write("picture", "cmyk-progressive.jpg", JPEG_CMYK_PROGRESSIVE)
    write("picture", "exif-full-segment.jpg", jpeg_with(JPEG_RAMP, [(0xe1, b"Exif\x00\x00" + b"e" * 65527)]))
    write("picture", "expanding-codes.gif", gif(1, 1, [b"\x2c" + struct.pack("<HHHHB", 0, 0, 1, 1, 0)
                                                      + expanding_codes(3000)]))
    write("picture", "expanding-codes-long.gif", gif(1, 1, [b"\x2c" + struct.pack("<HHHHB", 0, 0, 1, 1, 0)
                                                               + expanding_codes(70000)]))
    write("picture", "interlaced.gif", gif(2, 4, [b"\x2c" + struct.pack("<HHHHB", 0, 0, 2, 4, 0x40)
                                                  + b"\x02\x04\x84\x8d\x01\x05\x00"]))
    # A frame far larger than its screen: read up to the screen's last row
    # (taken), or through most of its passes when interlaced (refused).
    for name, flags in (("frame-over-screen.gif", 0), ("frame-over-screen-interlaced.gif", 0x40)):
        write("picture", name, gif(4, 4, [b"\x2c" + struct.pack("<HHHHB", 0, 0, 65535, 65535, flags)
                                         + expanding_codes(3000)]))
    write("picture", "animated.png", apng(40))
    # Image data cut in two by a chunk the trimmer leaves out (a text, an
    # animation's frame control): libpng refuses them, and the trimmed bytes
    # must not join the two halves into a picture that decodes.
    write("picture", "image-data-cut-by-text.png",
          png(1, 1, 8, 0, [b"\x00\x80"], cut_by=png_chunk(b"tEXt", b"a\x00bcd"), cut_at=5))
    write("picture", "image-data-cut-by-a-frame.png",
          png(8, 8, 8, 0, grey, cut_by=png_chunk(b"fcTL", struct.pack(">IIIIIHHBB", 0, 8, 8, 0, 0, 1, 10, 0, 0)),
              cut_at=12))
    write("picture", "image-data-too-much.png",
          png(4, 4, 8, 0, grey[:4]).replace(b"IEND", b"IEND")[:-12]
          + png_chunk(b"IDAT", bytes(70000)) + png_chunk(b"IEND", b""))


if __name__ == "__main__":
    reply_seeds()
    key_store_seeds()
    settings_seeds()
    user_defaults_seeds()
    push_seeds()
    lookup_seeds()
    http_reply_seeds()
    picture_seeds()
