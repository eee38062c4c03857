#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpus (tests/fuzz/corpus/<target>/) from
valid inputs of each format. Run it again after a format changes; inputs
that once crashed a target are kept beside the seeds as crash-<name>."""
import base64, json, os, struct, zlib

HERE = os.path.dirname(os.path.abspath(__file__))

def put(target, name, data):
    folder = os.path.join(HERE, 'corpus', target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data if isinstance(data, bytes) else data.encode())

# ---- the session wire ----
def varu(v):
    out = bytearray()
    while v >= 0x80:
        out.append((v & 0x7F) | 0x80); v >>= 7
    out.append(v); return bytes(out)
def s(text): b = text.encode(); return varu(len(b)) + b
def u32(v): return struct.pack('<I', v)
def i32(v): return struct.pack('<i', v)
def f32(v): return struct.pack('<f', v)
def zigzag(v): return (v << 1) ^ (v >> 63)
def msg(kind, body=b''): return varu(len(body) + 1) + bytes([kind]) + body
ID = 0x10000
POSE = bytes([4]) + b'\x00' * 9 + u32(0)  # grounded, at the origin, no turn
STATE = varu(1) + varu(1) + varu(4) + i32(42)
SPAWN = u32(ID + 1) + s('Test/Probe.json') + f32(0) * 3 + f32(0) * 3 + f32(1) + varu(1) + u32(ID + 1) + i32(0) + STATE
kinds = {'JoinLobby': 2, 'RequestSA': 5, 'ReleaseSA': 6, 'AssignIA': 7, 'SetPlayerObject': 8, 'IdBlockRequest': 9,
         'Leave': 10, 'Spawn': 11, 'Despawn': 12, 'Delta': 13, 'Pose': 14, 'Rpc': 15}
put('SessionWire', 'lobby', msg(kinds['JoinLobby'], s('TheLobby')))
put('SessionWire', 'spawn-delta-pose', msg(kinds['Spawn'], SPAWN) +
    msg(kinds['Delta'], varu(ID + 1) + varu(0) + varu(1) + varu(0) + varu(4) + i32(7)) +
    msg(kinds['Pose'], bytes([7]) + varu(1) + varu(zigzag(ID + 1)) + POSE))
put('SessionWire', 'authority', msg(kinds['RequestSA'], u32(ID)) + msg(kinds['AssignIA'], u32(ID) + i32(2)) +
    msg(kinds['SetPlayerObject'], u32(ID + 1)) + msg(kinds['ReleaseSA'], u32(ID)))
put('SessionWire', 'rpc', msg(kinds['Rpc'], varu(ID + 1) + varu(0) + varu(0) + varu(3) + s('hi')))
put('SessionWire', 'despawn-leave', msg(kinds['Despawn'], u32(ID + 1)) + msg(kinds['IdBlockRequest']) +
    msg(kinds['Leave'], bytes([0])))

# ---- ENet datagrams (the checksum is stamped by the target) ----
def be16(v): return struct.pack('>H', v)
ENET_HEAD = be16(0x8000 | 1 << 12) + be16(0x1234) + b'\x00' * 4  # peer 0, session 1, a sending time
def reliable(channel, seq, data): return bytes([0x86, channel]) + be16(seq) + be16(len(data)) + data
def unreliable(channel, data): return bytes([0x07, channel]) + be16(3) + be16(7) + be16(len(data)) + data
ACK = bytes([0x01, 0]) + be16(2) + be16(2) + be16(0x1200)
put('EnetAcks', 'reliable', ENET_HEAD + reliable(0, 5, b'\x00\x02\x01\x41'))
put('EnetAcks', 'mixed', ENET_HEAD + ACK + reliable(0, 6, b'\x00' * 8) + unreliable(1, b'\x05' * 12) + reliable(0, 7, b''))
put('EnetAcks', 'ping', ENET_HEAD + bytes([0x85, 0xFF]) + be16(9))

# ---- the front door ----
put('FrontDoor', 'request', u32(0) + json.dumps({'t': 'auth', 'protocol': 7, 'appName': 'Vayle', 'appVersion': '1',
    'region': 'eu', 'auth': [['ticket', 'abc']]}, separators=(',', ':')).encode())
put('FrontDoor', 'reply-ok', json.dumps({'t': 'authOk', 'ticket': 'abc', 'udp': '127.0.0.1:27016', 'ttl': 30}))
put('FrontDoor', 'reply-fail', json.dumps({'t': 'authFail', 'reason': 'InvalidAuthentication'}))

# ---- the backend's replies ----
put('BackendReplies', 'login', 'Success!|ID-BOB|Bob|1|bob@example.invalid||2026-01-01|2026-01-01|12345|77||'
    'https://models.example/Bob.glb&knife|0|1|Scenes/Levels/Level 0|VOR|wave&wave')
put('BackendReplies', 'user-info', 'Success!|ID-BOB|Bob|1|||2026-01-01|2026-01-01|PRO|0|||0|100&0&0&0&0&100')
put('BackendReplies', 'short', 'Success!|ID-BOB|Bob|bob@example.invalid||2026-01-01')

# ---- the local backend: endpoint number, then the form ----
endpoints = ['', '', '', '', 'username=Bob',
    'game_name=V&id=ID-NEW&username=Newbie&device_id=H&password=P&device_model=M&platform=LinuxPlayer',
    'game_name=V&username=Bob&device_id=device&password=P&device_model=M&platform=LinuxPlayer',
    'game_name=V&device_id=device', 'username=Bob&email=Bob%40example.invalid',
    'username=Bob&code=ABCDEFG&email=false',
    'id=ID-Bob&device_id=device&username=Robert&profile_picture=3&password=&email=&game_name=V',
    'id=ID-Bob&device_id=device&profile_picture=2', 'id=ID-Bob&device_id=device&game_name=V',
    'id=ID-Bob&device_id=device', 'id=ID-Bob&device_id=device', '', '', 'id=ID-Bob&device_id=device&username=N&old_username=Bob',
    'id=ID-Bob&chips=250&rank=4500&level=Level+2&inventory=57%260%262%260%261%2680',
    'device_id=device&moderator_username=Amy&suspect_username=Bob&for_what=x&game_name=V',
    'device_id=device&admin_username=Amy&promoted_username=Bob&to_what=VIP',
    'reporter_username=Amy&suspect_username=Bob&for_what=x&game_name=V', 'id=ID-Bob&game_name=V', 'id=ID-Bob',
    'id=ID-Bob&skin=knife&equipped_skins=a%26knife%26&price=0&buy=buy+and+apply', 'id=ID-Bob&skin=wave&price=0&buy=0',
    'id=ID-Amy&page=922337203685477582&commentary=no&myfavs=no', 'platform=P&liker=ID-Amy&likee=x',
    'admin_id=ID-Amy&commentee=Bob&commentee_id=x&avatar_url=u&commentary=Nice']
for n, form in enumerate(endpoints):
    if form: put('LocalBackend', 'endpoint-%02d' % n, bytes([n]) + form.encode())

# ---- the stored files: 0 saved login, 1 preferences, 2 deployment settings ----
put('StoredFiles', 'saved-login', b'\x00' + b'Tillask' + base64.b64encode(b'Login memo: keep safe|True|HASH'))
put('StoredFiles', 'prefs', b'\x01' + json.dumps({'Language': {'t': 's', 'v': 'en'}, 'Quality': {'t': 'i', 'v': 2},
    'Volume': {'t': 'f', 'v': 0.5}}).encode())
put('StoredFiles', 'deployment', b'\x02' + json.dumps({'backendBase': 'http://127.0.0.1:8080', 'token': 't' * 40,
    'saltA': '$2a$04$TestSaltForDeviceIdsAu', 'saltB': '$2a$04$TestSaltForPasswordsBe',
    'pepperA': 'a' * 30, 'pepperB': 'b' * 35, 'pepperC': 'c' * 38, 'pepperD': 'd d' + 'd' * 35,
    'gameName': 'Vayle'}).encode())

# ---- scenes and templates ----
put('SceneJson', 'objects', json.dumps({'objects': [
    {'id': 1, 'name': 'Root', 'transform': {'p': [0, 1, 0], 'q': [0, 0, 0, 1], 's': [1, 1, 1]},
     'children': [{'id': 2, 'name': 'Child', 'active': False}]},
    {'id': 3, 'name': 'Flat', 'parent': 1, 'layer': 5}]}))
put('SceneJson', 'instance', json.dumps({'objects': [{'id': 1, 'instance': 'Templates/Fuzz.json', 'name': 'Copy',
    'overrides': [{'path': '', 'field': 'name', 'value': 'Renamed'}]}]}))
put('SceneJson', 'components', json.dumps({'objects': [{'id': 1, 'name': 'Lit', 'components': [
    {'type': 'Light', 'enabled': True, 'fields': {}}, {'type': 'Camera', 'fields': {}}]}]}))

# Found by fuzzing: two objects, each the other's parent.
put('SceneJson', 'crash-parent-cycle', json.dumps({'objects': [{'id': 1, 'parent': 2}, {'id': 2, 'parent': 1}]}))

# ---- rich text ----
put('Text', 'markup', '<b>Bold</b> and <color=#FF0000>red</color> <size=20>big</size>\nsecond line')
put('Text', 'bidi', 'English \u05e2\u05d1\u05e8\u05d9\u05ea \u0627\u0644\u0639\u0631\u0628\u064a\u0629 123')
put('Text', 'broken', '<color=>x</b><size=-1>y<')

# ---- images ----
def png(w, h):
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b''.join(b'\x00' + b'\xff\x00\x00\xff' * w for _ in range(h))
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))
put('Image', 'png-2x3', png(2, 3))
put('Image', 'png-16x16', png(16, 16))
# Found by fuzzing: an empty data chunk ahead of the real one.
def png_empty_idat(w, h):
    whole = png(w, h)
    at = whole.index(b'IDAT') - 4
    empty = struct.pack('>I', 0) + b'IDAT' + struct.pack('>I', zlib.crc32(b'IDAT') & 0xFFFFFFFF)
    return whole[:at] + empty + whole[at:]
put('Image', 'crash-empty-idat', png_empty_idat(2, 2))
put('Image', 'jpeg-start', bytes([0xFF, 0xD8, 0xFF, 0xC4, 0x00, 0x05, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xD9]))
