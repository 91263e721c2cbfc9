#!/usr/bin/env python3
"""Writes the seed replies of fuzz_reply into tests/fuzz/seeds/reply/.

Encrypted messages are made with the openssl command line, with the session
key of fuzz/ReplyTarget.h and the default initialisation vector of
resources/tide.conf, exactly as the portal encrypts them.
"""
import json
import os
import subprocess

KEY = b"Kq3vP9xZ2mL7wR4t"
IV = b"Yz7tIdE0wAvE2q1c"
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "seeds", "reply")


def encrypt(text):
    return subprocess.run(
        ["openssl", "enc", "-aes-128-cbc", "-K", KEY.hex(), "-iv", IV.hex(), "-a", "-A"],
        input=text.encode("utf-8"), capture_output=True, check=True).stdout.decode().strip()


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
seeds = {
    "down-package-balance.xml": envelope("", "1", encrypt(json.dumps(balance, ensure_ascii=False, indent=2)),
                                         "2026-12-14 10:00:00"),
    "down-package-balance-pretty.xml": envelope("", "0", encrypt(json.dumps(balance, ensure_ascii=False)),
                                                "2026-12-14 10:00:00", pretty=True),
    "down-order.xml": envelope("", "1", encrypt('{"secondflag":"1","optsn":20231214153012000123}'),
                               "2026-12-14 10:00:01"),
    "down-code-21.xml": envelope("", "21", "", "2026-12-14 10:00:02"),
    "up-site-list.xml": envelope("", "1", json.dumps(
        [{"id": 1, "name": "导航", "url": "http://a.example/?x=1&y=<2>", "actiontype": "0"},
         {"id": "2", "actiontype": 1}, {"name": None, "sort": 1.50e1}], ensure_ascii=False),
        "2026-12-14 10:00:03", op="up"),
    "login.xml": envelope("S3ss10nK3y000001", "0",
                          '{"message":"success","imsi":"460001234567890","tips":"欢迎"}',
                          "2026-12-14 10:00:04", op="login"),
    "fault.xml": '<soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/"><soap:Body>'
                 "<soap:Fault><faultcode>soap:Server</faultcode><faultstring>boom</faultstring>"
                 "</soap:Fault></soap:Body></soap:Envelope>",
    "header.xml": '<e:Envelope xmlns:e="urn:e"><e:Header/><e:Body><r><a>k</a><b>1</b><c>m</c>'
                  "<d>t</d></r></e:Body></e:Envelope>",
    "cdata-comment.xml": "<E><r><!--k--><b> 1 </b><c><![CDATA[{\"tips\":\"<b>&amp;</b>\"}]]></c>"
                         "<d>&#x6f6e;&lt;</d></r></E>",
    "doctype.xml": '<!DOCTYPE E [<!ENTITY x "secret">]><E><a>&x;</a><b>1</b><c>m</c><d>t</d></E>',
    "message.b64": encrypt('[{"rankno":1,"usertel":"139****5678","spreadnum":12}]'),
    "message-spaced.b64": "YW Jj\r\n=ZGVm\tZw==",
    "records.json": json.dumps([{"billday": "20261214", "totalres": 123456789012345678901234567890,
                                 "g4res": 1.25e-3, "flag": True, "none": None}, {}]),
}
os.makedirs(OUT, exist_ok=True)
for name, text in seeds.items():
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(text.encode("utf-8"))
gbk = envelope("", "1", '{"message":"余额不足"}', "2026-12-14 10:00:05", op="up")
with open(os.path.join(OUT, "gbk.xml"), "wb") as f:
    f.write(('<?xml version="1.0" encoding="GBK"?>' + gbk).encode("gbk"))
