"""The rules of chess as the UCI referee needs them: positions read from and
written to FEN, the legal moves in UCI notation, SAN and the draws by rule. Standard library only; a position is a plain record and every rule
a free function over it.

Chess960 positions (read_fen with chess960=True) castle by the rooks' files:
the rights are the files of the castling rooks (HAha), a castling move is
written as the king taking its own rook (e1h1, b1a1) and puts king and rook on
g/f or c/d, and FEN is written in X-FEN (KQkq, a file letter where that would
name another rook).

Squares are numbered 0x88 style (rank * 16 + file, a1 = 0, h8 = 0x77), so a
step off the board shows as a set 0x88 bit. Pieces are FEN letters, an empty
square is ".".
"""

START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
FILES = "abcdefgh"
SQUARES = [rank * 16 + file for rank in range(8) for file in range(8)]
KNIGHT_STEPS = (33, 31, 18, 14, -14, -18, -31, -33)
KING_STEPS = (1, -1, 16, -16, 17, 15, -15, -17)
DIAGONAL_STEPS = (17, 15, -15, -17)
STRAIGHT_STEPS = (1, -1, 16, -16)
# Moving from or to one of these squares takes away the castling rights listed.
CASTLING_SPOILERS = {0x04: "KQ", 0x07: "K", 0x00: "Q", 0x74: "kq", 0x77: "k", 0x70: "q"}
NO_SQUARE = -1


class Position:
    """One position: the board and the FEN's other five fields."""

    __slots__ = ("squares", "white", "castling", "ep", "halfmove", "fullmove", "chess960")

    def __init__(self, squares, white, castling, ep, halfmove, fullmove, chess960=False):
        self.squares = squares  # 128 entries, 0x88 layout
        self.white = white  # white to move
        # A subset of "KQkq", in that order; in Chess960 the castling rooks' files, White's
        # (upper case) first, each side's king's side first ("HBhb").
        self.castling = castling
        self.ep = ep  # the square passed by a double pawn step, or NO_SQUARE
        self.halfmove = halfmove
        self.fullmove = fullmove
        self.chess960 = chess960


def square_name(square):
    return FILES[square & 7] + str((square >> 4) + 1)


def square_of(name):
    if len(name) != 2 or name[0] not in FILES or name[1] not in "12345678":
        raise ValueError("not a square: %r" % name)
    return (int(name[1]) - 1) * 16 + FILES.index(name[0])


def chess960_start_fen(number):
    """Start position `number` (0 to 959) of Chess960 in the usual numbering; 518 is chess's."""
    if not 0 <= number < 960:
        raise ValueError("no Chess960 start %r" % number)
    row = [None] * 8
    number, light = divmod(number, 4)
    row[2 * light + 1] = "B"
    number, dark = divmod(number, 4)
    row[2 * dark] = "B"
    number, queen = divmod(number, 6)
    row[[i for i in range(8) if row[i] is None][queen]] = "Q"
    pairs = [(0, 1), (0, 2), (0, 3), (0, 4), (1, 2), (1, 3), (1, 4), (2, 3), (2, 4), (3, 4)]
    free = [i for i in range(8) if row[i] is None]
    for index in pairs[number]:
        row[free[index]] = "N"
    for square, piece in zip([i for i in range(8) if row[i] is None], "RKR"):
        row[square] = piece
    white = "".join(row)
    return "%s/pppppppp/8/8/8/8/PPPPPPPP/%s w KQkq - 0 1" % (white.lower(), white)


def _castling_rook(squares, right, white, king):
    """The square of the rook a Chess960 right names: KQkq the outermost rook on that side of
    the king, a file letter that file's; NO_SQUARE when there is no such rook."""
    rank = 0 if white else 0x70
    rook = "R" if white else "r"
    letter = right.lower()
    if letter in "kq":
        files = range(7, (king & 7), -1) if letter == "k" else range(0, king & 7)
        for file in files:
            if squares[rank + file] == rook:
                return rank + file
        return NO_SQUARE
    square = rank + FILES.index(letter)
    return square if squares[square] == rook else NO_SQUARE


def _read_chess960_castling(squares, field):
    """The rights of a Chess960 castling field as rook files in canonical order; ValueError when
    one cannot be (no such rook, the king off its first rank, two on one side of the king)."""
    rights = {}
    for right in field:
        white = right.isupper()
        if right.lower() not in "kq" + FILES:
            raise ValueError("bad castling field %r" % field)
        king = squares.index("K" if white else "k")
        if king >> 4 != (0 if white else 7):
            raise ValueError("castling right %s with the king off its first rank" % right)
        rook = _castling_rook(squares, right, white, king)
        if rook == NO_SQUARE:
            raise ValueError("castling right %s without its rook" % right)
        side = (white, rook > king)
        if side in rights and rights[side] != rook:
            raise ValueError("two castling rights on one side of the king in %r" % field)
        rights[side] = rook
    text = ""
    for side in ((True, True), (True, False), (False, True), (False, False)):
        if side in rights:
            letter = FILES[rights[side] & 7]
            text += letter.upper() if side[0] else letter
    return text


def read_fen(text, chess960=False):
    """The position of a FEN (or the first four fields of an EPD line); ValueError on a fault.
    With chess960 the castling field may name the rooks' files (Shredder-FEN or X-FEN)."""
    fields = text.split()
    if len(fields) < 4:
        raise ValueError("a FEN needs at least four fields: %r" % text)
    rows = fields[0].split("/")
    if len(rows) != 8:
        raise ValueError("a FEN placement needs eight ranks: %r" % fields[0])
    squares = ["."] * 128
    for index, row in enumerate(rows):
        rank = 7 - index
        file = 0
        for c in row:
            if c in "12345678":
                file += int(c)
            elif c in "PNBRQKpnbrqk":
                if file > 7:
                    raise ValueError("rank %d is too long in %r" % (rank + 1, fields[0]))
                squares[rank * 16 + file] = c
                file += 1
            else:
                raise ValueError("%r is not a piece in %r" % (c, fields[0]))
        if file != 8:
            raise ValueError("rank %d does not hold eight squares in %r" % (rank + 1, fields[0]))
    if squares.count("K") != 1 or squares.count("k") != 1:
        raise ValueError("each side needs exactly one king: %r" % fields[0])
    if fields[1] not in ("w", "b"):
        raise ValueError("the side to move must be w or b: %r" % fields[1])
    castling = "" if fields[2] == "-" else fields[2]
    if chess960:
        castling = _read_chess960_castling(squares, castling)
    elif castling and ("".join(c for c in "KQkq" if c in castling) != castling):
        raise ValueError("bad castling field %r" % fields[2])
    ep = NO_SQUARE if fields[3] == "-" else square_of(fields[3])
    if ep != NO_SQUARE and (ep >> 4) != (5 if fields[1] == "w" else 2):
        raise ValueError("bad en passant square %r" % fields[3])
    halfmove, fullmove = 0, 1
    if len(fields) >= 6 and fields[4].isdigit() and fields[5].isdigit():
        halfmove, fullmove = int(fields[4]), max(1, int(fields[5]))
    position = Position(squares, fields[1] == "w", castling, ep, halfmove, fullmove, chess960)
    # Castling rights without the king and rook at home would let the generator move a ghost rook.
    homes = {"K": (0x04, "K", 0x07, "R"), "Q": (0x04, "K", 0x00, "R"),
             "k": (0x74, "k", 0x77, "r"), "q": (0x74, "k", 0x70, "r")}
    for right in "" if chess960 else castling:
        king_square, king, rook_square, rook = homes[right]
        if squares[king_square] != king or squares[rook_square] != rook:
            raise ValueError("castling right %s without king and rook at home" % right)
    if is_attacked(position, king_square_of(position, not position.white), position.white):
        raise ValueError("the side not to move is in check: %r" % text)
    return position


def write_fen(position):
    rows = []
    for rank in range(7, -1, -1):
        row, empty = "", 0
        for file in range(8):
            piece = position.squares[rank * 16 + file]
            if piece == ".":
                empty += 1
                continue
            if empty:
                row += str(empty)
                empty = 0
            row += piece
        rows.append(row + (str(empty) if empty else ""))
    castling = _x_fen_castling(position) if position.chess960 else position.castling
    return "%s %s %s %s %d %d" % ("/".join(rows), "w" if position.white else "b", castling or "-",
                                  square_name(position.ep) if position.ep != NO_SQUARE else "-",
                                  position.halfmove, position.fullmove)


def _x_fen_castling(position):
    """A Chess960 position's rights in X-FEN: KQkq for the outermost rook, else the file letter."""
    text = ""
    for right in position.castling:
        white = right.isupper()
        king = king_square_of(position, white)
        rook = (0 if white else 0x70) + FILES.index(right.lower())
        outer = _castling_rook(position.squares, "K" if rook > king else "Q", white, king)
        letter = right if outer != rook else ("K" if rook > king else "Q")
        text += letter if white else letter.lower()
    return text


def _chess960_castling_moves(position):
    """The castling moves of the side to move, king-takes-rook: every square king and rook cross
    or reach empty but for the two, no square of the king's way attacked with both off the board."""
    s = position.squares
    white = position.white
    rank = 0 if white else 0x70
    king = king_square_of(position, white)
    moves = []
    for right in position.castling:
        if right.isupper() != white:
            continue
        rook = rank + FILES.index(right.lower())
        king_side = rook > king
        king_to, rook_to = rank + (6 if king_side else 2), rank + (5 if king_side else 3)
        crossed = set(range(min(king, king_to), max(king, king_to) + 1))
        crossed |= set(range(min(rook, rook_to), max(rook, rook_to) + 1))
        if any(s[square] != "." for square in crossed - {king, rook}):
            continue
        empty = s[:]
        empty[king] = empty[rook] = "."
        bare = Position(empty, white, "", NO_SQUARE, 0, 1, True)
        if any(is_attacked(bare, square, not white) for square in range(min(king, king_to), max(king, king_to) + 1)):
            continue
        moves.append((king, rook, ""))
    return moves


def king_square_of(position, white):
    return position.squares.index("K" if white else "k")


def is_attacked(position, square, by_white):
    """Whether a piece of the given side attacks the square."""
    s = position.squares
    if by_white:
        pawn, knight, bishop, rook, queen, king = "PNBRQK"
        pawn_steps = (-15, -17)  # a white pawn attacks upward, so it stands below
    else:
        pawn, knight, bishop, rook, queen, king = "pnbrqk"
        pawn_steps = (15, 17)
    for step in pawn_steps:
        t = square + step
        if not t & 0x88 and s[t] == pawn:
            return True
    for step in KNIGHT_STEPS:
        t = square + step
        if not t & 0x88 and s[t] == knight:
            return True
    for step in KING_STEPS:
        t = square + step
        if not t & 0x88 and s[t] == king:
            return True
    for steps, slider in ((DIAGONAL_STEPS, bishop), (STRAIGHT_STEPS, rook)):
        for step in steps:
            t = square + step
            while not t & 0x88:
                piece = s[t]
                if piece != ".":
                    if piece == slider or piece == queen:
                        return True
                    break
                t += step
    return False


def in_check(position):
    return is_attacked(position, king_square_of(position, position.white), not position.white)


def _pseudo_moves(position):
    """Every move by the rules of piece movement, the mover's king possibly left in check."""
    s = position.squares
    white = position.white
    own = str.isupper if white else str.islower
    forward = 16 if white else -16
    home_rank, last_rank = (1, 7) if white else (6, 0)
    moves = []
    for square in SQUARES:
        piece = s[square]
        if piece == "." or not own(piece):
            continue
        kind = piece.upper()
        if kind == "P":
            targets = []
            t = square + forward
            if not t & 0x88 and s[t] == ".":
                targets.append(t)
                if square >> 4 == home_rank and s[t + forward] == ".":
                    moves.append((square, t + forward, ""))
            for t in (square + forward - 1, square + forward + 1):
                if t & 0x88:
                    continue
                if (s[t] != "." and not own(s[t])) or t == position.ep:
                    targets.append(t)
            for t in targets:
                if t >> 4 == last_rank:
                    moves.extend((square, t, letter) for letter in "qrbn")
                else:
                    moves.append((square, t, ""))
        elif kind in "NK":
            for step in KNIGHT_STEPS if kind == "N" else KING_STEPS:
                t = square + step
                if not t & 0x88 and not own(s[t]):
                    moves.append((square, t, ""))
        else:
            steps = DIAGONAL_STEPS if kind == "B" else STRAIGHT_STEPS if kind == "R" else KING_STEPS
            for step in steps:
                t = square + step
                while not t & 0x88:
                    if s[t] != ".":
                        if not own(s[t]):
                            moves.append((square, t, ""))
                        break
                    moves.append((square, t, ""))
                    t += step
    if position.chess960:
        return moves + _chess960_castling_moves(position)
    # Castling: the rights imply king and rook at home (read_fen and make_move keep it so).
    rank = 0 if white else 0x70
    short, long = ("K", "Q") if white else ("k", "q")
    enemy = not white
    if short in position.castling and s[rank + 5] == "." and s[rank + 6] == ".":
        if not any(is_attacked(position, rank + f, enemy) for f in (4, 5, 6)):
            moves.append((rank + 4, rank + 6, ""))
    if long in position.castling and s[rank + 1] == "." and s[rank + 2] == "." and s[rank + 3] == ".":
        if not any(is_attacked(position, rank + f, enemy) for f in (4, 3, 2)):
            moves.append((rank + 4, rank + 2, ""))
    return moves


def make_move(position, move):
    """The position after a move given as (from, to, promotion letter or "")."""
    origin, target, promotion = move
    if position.chess960 and position.squares[origin].upper() == "K" and \
            position.squares[target] == ("R" if position.white else "r"):
        return _make_chess960_castling(position, origin, target)
    s = position.squares[:]
    piece = s[origin]
    captured = s[target]
    s[target] = piece
    s[origin] = "."
    halfmove = position.halfmove + 1
    ep = NO_SQUARE
    kind = piece.upper()
    if kind == "P":
        halfmove = 0
        if target == position.ep and captured == ".":
            s[target - 16 if position.white else target + 16] = "."
        if abs(target - origin) == 32:
            ep = (origin + target) // 2
        if promotion:
            s[target] = promotion.upper() if position.white else promotion
    elif kind == "K" and abs(target - origin) == 2:
        rook_from, rook_to = (origin + 3, origin + 1) if target > origin else (origin - 4, origin - 1)
        s[rook_to] = s[rook_from]
        s[rook_from] = "."
    if captured != ".":
        halfmove = 0
    castling = position.castling
    if position.chess960:
        # The king's move takes both its rights, a rook's move or capture on its home square that rook's.
        gone = {"K" if position.white else "k"} if kind == "K" else set()
        castling = "".join(right for right in castling if not (
            (right.isupper() and "K" in gone) or (right.islower() and "k" in gone) or
            any(square == (0 if right.isupper() else 0x70) + FILES.index(right.lower()) for square in (origin, target))))
    else:
        for square in (origin, target):
            for right in CASTLING_SPOILERS.get(square, ""):
                castling = castling.replace(right, "")
    return Position(s, not position.white, castling, ep, halfmove,
                    position.fullmove + (0 if position.white else 1), position.chess960)


def _make_chess960_castling(position, king, rook):
    s = position.squares[:]
    rank = 0 if position.white else 0x70
    king_side = rook > king
    king_piece, rook_piece = s[king], s[rook]
    s[king] = s[rook] = "."
    s[rank + (6 if king_side else 2)] = king_piece
    s[rank + (5 if king_side else 3)] = rook_piece
    castling = "".join(right for right in position.castling if right.isupper() != position.white)
    return Position(s, not position.white, castling, NO_SQUARE, position.halfmove + 1,
                    position.fullmove + (0 if position.white else 1), True)


def move_text(move):
    origin, target, promotion = move
    return square_name(origin) + square_name(target) + promotion


def legal_children(position):
    """UCI move -> the position after it, for every legal move (in generation order)."""
    children = {}
    for move in _pseudo_moves(position):
        child = make_move(position, move)
        if not is_attacked(child, king_square_of(child, position.white), child.white):
            children[move_text(move)] = child
    return children


def legal_moves(position):
    return list(legal_children(position))


def play_legal(position, move):
    """The position after one UCI move, or None when it is not legal (one move made, not all)."""
    for candidate in _pseudo_moves(position):
        if move_text(candidate) == move:
            child = make_move(position, candidate)
            if is_attacked(child, king_square_of(child, position.white), child.white):
                return None
            return child
    return None


def play_moves(position, moves):
    """The position after a sequence of UCI moves; ValueError names the first illegal one."""
    for number, move in enumerate(moves):
        child = play_legal(position, move)
        if child is None:
            raise ValueError("move %d, %s, is not legal in %s" % (number + 1, move, write_fen(position)))
        position = child
    return position


def perft(position, depth):
    """Leaf count of the legal move tree, the standard check of a move generator."""
    children = legal_children(position)
    if depth <= 1:
        return len(children) if depth == 1 else 1
    return sum(perft(child, depth - 1) for child in children.values())


def repetition_key(position, children):
    """What makes two positions the same for the repetition rule: the pieces, the side to move,
    the castling rights and an en passant capture only when one is legal."""
    ep = NO_SQUARE
    if position.ep != NO_SQUARE:
        pawn = "P" if position.white else "p"
        target = square_name(position.ep)
        for move in children:
            if move[2:4] == target and position.squares[square_of(move[0:2])] == pawn:
                ep = position.ep
                break
    return ("".join(position.squares[s] for s in SQUARES), position.white, position.castling, ep)


def insufficient_material(position):
    """No sequence of legal moves can mate: bare kings, one minor piece, or bishops all on one colour."""
    minors = []
    for square in SQUARES:
        piece = position.squares[square]
        if piece in "PRQprq":
            return False
        if piece in "NBnb":
            minors.append((piece, square))
    if len(minors) <= 1:
        return True
    if all(piece in "Bb" for piece, _ in minors):
        return len({((square >> 4) + (square & 7)) % 2 for _, square in minors}) == 1
    return False


def san(position, move, children=None):
    """The standard algebraic notation of a legal UCI move, with + or # when it checks or mates."""
    if children is None:
        children = legal_children(position)
    child = children.get(move)
    if child is None:
        raise ValueError("%s is not legal in %s" % (move, write_fen(position)))
    origin, target = square_of(move[0:2]), square_of(move[2:4])
    kind = position.squares[origin].upper()
    if kind == "K" and (abs(target - origin) == 2 and not position.chess960 or
                        position.squares[target] == ("R" if position.white else "r")):
        text = "O-O" if target > origin else "O-O-O"
    elif kind == "P":
        capture = (origin & 7) != (target & 7)
        text = (FILES[origin & 7] + "x" if capture else "") + move[2:4]
        if len(move) == 5:
            text += "=" + move[4].upper()
    else:
        rivals = [square_of(other[0:2]) for other in children
                  if other[2:4] == move[2:4] and other[0:2] != move[0:2]
                  and position.squares[square_of(other[0:2])].upper() == kind]
        qualifier = ""
        if rivals:
            if all((r & 7) != (origin & 7) for r in rivals):
                qualifier = move[0]
            elif all((r >> 4) != (origin >> 4) for r in rivals):
                qualifier = move[1]
            else:
                qualifier = move[0:2]
        text = kind + qualifier + ("x" if position.squares[target] != "." else "") + move[2:4]
    if in_check(child):
        text += "+" if legal_children(child) else "#"
    return text
